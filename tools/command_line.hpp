#pragma once
// The lumo3d command line: the commands dos, run and help, --version and --help, and how a
// usage error is reported: "lumo3d: WHAT", the usage line of the command, a hint, exit status 2.

namespace lumo3d::tools {

inline constexpr int exit_usage = 2;

// Parses the arguments and runs the command they name; returns the exit status.
int run_command_line(int argc, const char* const* argv);

}  // namespace lumo3d::tools
