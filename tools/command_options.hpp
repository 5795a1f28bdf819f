#pragma once
// The options of every lumo3d command, and the callbacks that run it. Only command_options.cpp
// and command_line.cpp include the command line library (its header is heavy to compile); the
// commands themselves take their options as plain structs.

// The command line library only where options are added.
namespace CLI {
class App;
}

namespace lumo3d::tools {

struct MachineOptions;

// --path DIR: the program folder; --max-instructions N: the x86 processor's instruction budget.
void add_program_folder_option(CLI::App& app, MachineOptions& options);
// --no-ems: a machine without an expanded-memory manager.
void add_expanded_memory_option(CLI::App& app, MachineOptions& options);

// The commands: each sets exit_code when it runs.
void add_dos_command(CLI::App& app, int& exit_code);
void add_run_command(CLI::App& app, int& exit_code);
void add_render_command(CLI::App& app, int& exit_code);
void add_demo_command(CLI::App& app, int& exit_code);
void add_info_command(CLI::App& app, int& exit_code);
void add_convert_command(CLI::App& app, int& exit_code);
void add_serve_command(CLI::App& app, int& exit_code);
void add_view_command(CLI::App& app, int& exit_code);

}  // namespace lumo3d::tools
