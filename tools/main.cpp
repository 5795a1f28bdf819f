// lumo3d: the resident 3D rendering service on a software PC-9801, from the command line.

#include <CLI/CLI.hpp>

#include "tools/demo_command.hpp"
#include "tools/dos_command.hpp"
#include "tools/info_command.hpp"
#include "tools/render_command.hpp"
#include "tools/run_command.hpp"

int main(int argc, char** argv) {
    CLI::App app{"lumo3d: a resident 3D rendering service for the PC-9801 under MS-DOS, on a software PC-9801"};
    app.require_subcommand(1);
    int exit_code = 0;
    lumo3d::tools::add_dos_command(app, exit_code);
    lumo3d::tools::add_run_command(app, exit_code);
    lumo3d::tools::add_render_command(app, exit_code);
    lumo3d::tools::add_demo_command(app, exit_code);
    lumo3d::tools::add_info_command(app, exit_code);
    CLI11_PARSE(app, argc, argv);
    return exit_code;
}
