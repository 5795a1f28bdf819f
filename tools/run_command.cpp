#include "tools/run_command.hpp"

namespace lumo3d::tools {

void add_run_command(CLI::App&, int&) {}

}  // namespace lumo3d::tools
