#include "tools/run_command.hpp"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "tools/console_options.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/script/reference.hpp"
#include "tools/script/runner.hpp"

namespace lumo3d::tools {

namespace {

// What messages call the script read from standard input.
constexpr const char* standard_input_name = "<stdin>";

struct RunOptions {
    ConsoleOptions console;
    MachineOptions machine;
    std::string file;
};

std::optional<std::string> read_script(const std::string& file) {
    if (file == "-") {
        return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    try {
        // A directory opens but fails on the first read, which the library reports by throwing.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            return std::nullopt;
        }
        return text;
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
}

int run_file(const RunOptions& options) {
    errno = 0;
    const std::optional<std::string> text = read_script(options.file);
    if (!text) {
        std::cerr << "lumo3d run: cannot read " << options.file;
        if (errno != 0) {
            std::cerr << ": " << std::strerror(errno);
        }
        std::cerr << std::endl;
        return script::exit_unparsable;
    }
    const bool from_stdin = options.file == "-";
    const std::string name = from_stdin ? standard_input_name : options.file;
    // The script's files are beside it; those of a script on standard input, in the current folder.
    const std::filesystem::path folder =
        from_stdin ? std::filesystem::path{} : std::filesystem::path(options.file).parent_path();
    return script::run_script_text(name, *text, options.console.color_mode(), std::cout, std::cerr,
                                   script::HostFiles::allowed, options.machine, folder);
}

}  // namespace

void add_run_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<RunOptions>();
    CLI::App* run = app.add_subcommand("run", "Run the script FILE (- for standard input) on one fresh machine");
    options->console.add_color(*run);
    add_program_folder_option(*run, options->machine);
    run->add_option("file", options->file, "The script; - reads it from standard input")->required();
    run->footer(script::language_reference());
    run->callback([options, &exit_code] { exit_code = run_file(*options); });
}

}  // namespace lumo3d::tools
