#include "tools/run_command.hpp"

#include <cerrno>
#include <cstring>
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
    bool profile = false;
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
    const std::string name = options.file == "-" ? standard_input_name : options.file;
    return script::run_script_text(name, *text, options.console.color_mode(), std::cout, std::cerr,
                                   script::HostFiles::allowed, options.machine, options.profile);
}

}  // namespace

void add_run_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<RunOptions>();
    CLI::App* run = app.add_subcommand("run", "Run the script FILE (- for standard input) on one fresh machine");
    options->console.add_color(*run);
    add_program_folder_option(*run, options->machine);
    run->add_flag("--profile", options->profile,
                  "After the run, print to standard error a table of the script's service calls (call FN) as "
                  "LUMO3D.COM ran them: line, function, x86 instructions and the clocks an 80386 would take "
                  "(estimated from Intel's timings, no wait states; docs/cycle-estimate.md). Needs --path")
        ->needs(run->get_option("--path"));
    run->add_option("file", options->file, "The script; - reads it from standard input")->required();
    run->footer(script::language_reference());
    run->callback([options, &exit_code] { exit_code = run_file(*options); });
}

}  // namespace lumo3d::tools
