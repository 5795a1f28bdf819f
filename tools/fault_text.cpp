#include "tools/fault_text.hpp"

#include "pc98/machine_fault.hpp"

namespace lumo3d::tools {

std::string fault_text(const std::exception& fault) {
    std::string text = fault.what();
    if (dynamic_cast<const pc98::InstructionBudgetExhausted*>(&fault) != nullptr) {
        text += " (--max-instructions raises it)";
    }
    return text;
}

}  // namespace lumo3d::tools
