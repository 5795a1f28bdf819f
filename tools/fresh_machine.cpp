#include "tools/fresh_machine.hpp"

#include <string>

#include "pc98/dos/dos.hpp"
#include "pc98/x86_processor.hpp"
#include "resident/host/resident_program.hpp"

namespace lumo3d::tools {

std::unique_ptr<pc98::Machine> make_fresh_machine(const MachineOptions& options) {
    pc98::MachineConfig config;
    config.dos_memory = options.dos_memory;
    config.expanded_memory_presence = options.expanded_memory;
    config.expanded_memory.total_pages = options.expanded_memory_pages;
    auto machine = std::make_unique<pc98::Machine>(config);
    add_resident_program(*machine);
    if (options.program_folder || options.x86_processor) {
        pc98::install_x86_processor(*machine, options.max_instructions);
    }
    if (options.program_folder) {
        machine->dos().set_program_folder(*options.program_folder);
        machine->dos().set_drive(*options.program_folder, options.drive_free_bytes);
    }
    return machine;
}

}  // namespace lumo3d::tools
