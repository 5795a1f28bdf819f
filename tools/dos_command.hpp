#pragma once
// lumo3d dos [ARGS...]: runs "LUMO3D ARGS" on a fresh machine, shows its console output and
// exits with its exit code. lumo3d dos -c LINE [-c LINE]...: runs each LINE in turn on the one
// machine (install, then remove), exiting with the last one's code.

#include <string>
#include <vector>

#include "pc98/keyboard.hpp"
#include "tools/console_options.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d::tools {

struct DosOptions {
    ConsoleOptions console;
    MachineOptions machine;
    std::vector<std::string> arguments;
    std::vector<std::string> commands;
    std::vector<pc98::Key> keys;
};

// The exit status of the last line run, or 1 after a machine fault.
int run_dos(const DosOptions& options);

}  // namespace lumo3d::tools
