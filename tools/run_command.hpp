#pragma once
// lumo3d run FILE: runs a script of machine and service operations on one fresh machine
// (FILE "-" is standard input). `lumo3d run --help` describes the language.

#include <string>

#include "tools/console_options.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d::tools {

struct RunOptions {
    ConsoleOptions console;
    MachineOptions machine;
    std::string file;
    bool profile = false;
};

// The script's exit status, or that of a script that cannot be read.
int run_file(const RunOptions& options);

}  // namespace lumo3d::tools
