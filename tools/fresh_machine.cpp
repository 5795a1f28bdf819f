#include "tools/fresh_machine.hpp"

#include "resident/host/resident_program.hpp"

namespace lumo3d::tools {

std::unique_ptr<pc98::Machine> make_fresh_machine() {
    auto machine = std::make_unique<pc98::Machine>();
    add_resident_program(*machine);
    return machine;
}

}  // namespace lumo3d::tools
