#pragma once
// A machine as the lumo3d command starts it: the PC-9801 with its DOS, and the programs the
// machine ships (LUMO3D).

#include <memory>

#include "pc98/machine.hpp"

namespace lumo3d::tools {

std::unique_ptr<pc98::Machine> make_fresh_machine();

}  // namespace lumo3d::tools
