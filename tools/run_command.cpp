#include "tools/run_command.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "pc98/host_file.hpp"
#include "tools/console_options.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/printable_text.hpp"
#include "tools/script/runner.hpp"

namespace lumo3d::tools {

namespace {

// What messages call the script read from standard input.
constexpr const char* standard_input_name = "<stdin>";

// The most a script may hold: far more than any script written by hand or by a tool, and a
// bound on what an endless input (/dev/zero, a pipe that never ends) can make the run read.
constexpr std::size_t script_limit = 16 * 1024 * 1024;

std::optional<pc98::HostFileBytes> read_script(const std::string& file) {
    if (file == "-") {
        return pc98::read_host_stream(std::cin, script_limit);
    }
    return pc98::read_host_file(file, script_limit);
}

}  // namespace

int run_file(const RunOptions& options) {
    errno = 0;
    const std::optional<pc98::HostFileBytes> text = read_script(options.file);
    if (!text) {
        std::cerr << "lumo3d run: cannot read " << printable(options.file);
        if (errno != 0) {
            std::cerr << ": " << std::strerror(errno);
        }
        std::cerr << std::endl;
        return script::exit_unparsable;
    }
    if (text->over_limit) {
        std::cerr << "lumo3d run: " << printable(options.file) << " holds more than the " << script_limit
                  << " bytes a script may have" << std::endl;
        return script::exit_unparsable;
    }
    const bool from_stdin = options.file == "-";
    const std::string name = from_stdin ? standard_input_name : options.file;
    // The script's files are beside it; those of a script on standard input, in the current folder.
    const std::filesystem::path folder =
        from_stdin ? std::filesystem::path{} : std::filesystem::path(options.file).parent_path();
    return script::run_script_text(name, text->bytes, options.console.color_mode(), std::cout, std::cerr,
                                   script::HostFiles::allowed, options.machine, folder, options.profile);
}

}  // namespace lumo3d::tools
