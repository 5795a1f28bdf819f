#pragma once
// What a fault of the machine tells the user of the lumo3d command: its own text and, for an
// instruction budget that ran out, the option that raises it.

#include <exception>
#include <string>

namespace lumo3d::tools {

std::string fault_text(const std::exception& fault);

}  // namespace lumo3d::tools
