// lumo3d: the resident 3D rendering service on a software PC-9801, from the command line.

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "tools/demo_command.hpp"
#include "tools/dos_command.hpp"
#include "tools/info_command.hpp"
#include "tools/printable_text.hpp"
#include "tools/render_command.hpp"
#include "tools/run_command.hpp"

int main(int argc, char** argv) {
    // The commands report the faults of the machine and of a script themselves; whatever still
    // comes out of them (the host out of memory, say) ends the run with one line, never a signal.
    try {
        CLI::App app{"lumo3d: a resident 3D rendering service for the PC-9801 under MS-DOS, on a software PC-9801"};
        app.require_subcommand(1);
        int exit_code = 0;
        lumo3d::tools::add_dos_command(app, exit_code);
        lumo3d::tools::add_run_command(app, exit_code);
        lumo3d::tools::add_render_command(app, exit_code);
        lumo3d::tools::add_demo_command(app, exit_code);
        lumo3d::tools::add_info_command(app, exit_code);
        try {
            app.parse(argc, argv);
        } catch (const CLI::ParseError& e) {
            // The library's messages quote the arguments: their control bytes are shown escaped.
            std::ostringstream out, errors;
            const int code = app.exit(e, out, errors);
            std::cout << out.str();
            std::istringstream lines(errors.str());
            for (std::string line; std::getline(lines, line);) {
                std::cerr << lumo3d::tools::printable(line) << '\n';
            }
            std::cerr.flush();
            return code;
        }
        return exit_code;
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << "lumo3d: out of memory" << std::endl;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "lumo3d: " << lumo3d::tools::printable(e.what()) << std::endl;
    } catch (...) {
        std::cout.flush();
        std::cerr << "lumo3d: the run ended abnormally" << std::endl;
    }
    return 1;
}
