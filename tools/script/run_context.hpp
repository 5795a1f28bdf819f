#pragma once
// What a command of a script works on while the script runs: the machine, the output, the
// line being run and the count of `expect` lines that did not hold.

#include <cstddef>
#include <functional>

#include "pc98/machine.hpp"
#include "tools/script/script_output.hpp"

namespace lumo3d::tools::script {

struct RunContext {
    pc98::Machine& machine;
    ScriptOutput& output;
    std::size_t line = 0;
    std::size_t failures = 0;
};

// One parsed line, ready to run.
using Action = std::function<void(RunContext&)>;

}  // namespace lumo3d::tools::script
