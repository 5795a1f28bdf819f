// lumo3d: the resident 3D rendering service on a software PC-9801, from the command line.

#include "tools/command_line.hpp"

int main(int argc, char** argv) {
    return lumo3d::tools::run_command_line(argc, argv);
}
