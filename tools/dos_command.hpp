#pragma once
// lumo3d dos [ARGS...]: runs "LUMO3D ARGS" on a fresh machine, shows its console output and
// exits with its exit code. lumo3d dos -c LINE [-c LINE]...: runs each LINE in turn on the one
// machine (install, then remove), exiting with the last one's code.

// The command line library only where options are added (its header is heavy to compile).
namespace CLI {
class App;
}

namespace lumo3d::tools {

void add_dos_command(CLI::App& app, int& exit_code);

}  // namespace lumo3d::tools
