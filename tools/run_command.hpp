#pragma once
// lumo3d run FILE: runs a script of machine and service operations on one fresh machine
// (FILE "-" is standard input). `lumo3d run --help` describes the language.

#include <CLI/CLI.hpp>

namespace lumo3d::tools {

void add_run_command(CLI::App& app, int& exit_code);

}  // namespace lumo3d::tools
