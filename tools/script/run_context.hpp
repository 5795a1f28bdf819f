#pragma once
// What a command of a script works on while the script runs: the machine, the output, the
// line being run and the count of `expect` lines that did not hold.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "pc98/machine.hpp"
#include "tools/script/script_output.hpp"
#include "tools/script/service_profile.hpp"

namespace lumo3d::tools::script {

// Whether the commands that read and write files of the host (load, save, ems write, png) may.
enum class HostFiles : std::uint8_t { allowed, denied };

struct RunContext {
    pc98::Machine& machine;
    ScriptOutput& output;
    std::size_t line = 0;
    std::size_t failures = 0;
    HostFiles host_files = HostFiles::allowed;
    ServiceProfile* profile = nullptr;  // counts each service call when given
};

// One parsed line, ready to run.
using Action = std::function<void(RunContext&)>;

}  // namespace lumo3d::tools::script
