#pragma once
// lumo3d run FILE: runs a script of machine and service operations on one fresh machine
// (FILE "-" is standard input). `lumo3d run --help` describes the language.

// The command line library only where options are added (its header is heavy to compile).
namespace CLI {
class App;
}

namespace lumo3d::tools {

void add_run_command(CLI::App& app, int& exit_code);

}  // namespace lumo3d::tools
