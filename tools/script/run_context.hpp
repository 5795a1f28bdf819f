#pragma once
// What a command of a script works on while the script runs: the machine, the output, the
// line being run and the count of `expect` lines that did not hold.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>

#include "pc98/machine.hpp"
#include "tools/script/script_output.hpp"
#include "tools/script/service_profile.hpp"

namespace lumo3d::tools::script {

// Whether the commands that read and write files of the host (load, save, ems write, png) may.
enum class HostFiles : std::uint8_t { allowed, denied };

struct RunContext {
    pc98::Machine& machine;
    ScriptOutput& output;
    std::ostream& errors;        // where warnings go, as "FILE:LINE: warning: ..."
    std::string_view file_name;  // the script's, as messages name it
    std::size_t line = 0;
    std::size_t failures = 0;
    HostFiles host_files = HostFiles::allowed;
    // Where a relative file name of the script is taken from: the script's own folder (empty:
    // the current one, as for standard input).
    std::filesystem::path folder;
    ServiceProfile* profile = nullptr;  // counts each service call when given

    void warn(std::string_view text) const { errors << file_name << ':' << line << ": warning: " << text << '\n'; }
};

// One parsed line, ready to run.
using Action = std::function<void(RunContext&)>;

}  // namespace lumo3d::tools::script
