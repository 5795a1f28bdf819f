#include "tools/fresh_machine.hpp"

#include <string>

#include "pc98/dos/dos.hpp"
#include "pc98/x86_processor.hpp"
#include "resident/host/resident_program.hpp"

namespace lumo3d::tools {

std::unique_ptr<pc98::Machine> make_fresh_machine(const MachineOptions& options) {
    auto machine = std::make_unique<pc98::Machine>();
    add_resident_program(*machine);
    if (options.program_folder || options.x86_processor) {
        pc98::install_x86_processor(*machine, options.max_instructions);
    }
    if (options.program_folder) {
        machine->dos().set_program_folder(*options.program_folder);
    }
    return machine;
}

void add_program_folder_option(CLI::App& app, MachineOptions& options) {
    app.add_option_function<std::string>(
           "--path", [&options](const std::string& folder) { options.program_folder = folder; },
           "Look a command name up first as DIR/NAME.COM and run it as a real program on the machine's x86 "
           "processor (LUMO3D then is LUMO3D.COM from DIR)")
        ->type_name("DIR")
        ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
    app.add_option("--max-instructions", options.max_instructions,
                   "With --path: the most x86 instructions one program, or one service call of the script, may "
                   "run before the machine stops it with a fault (default " +
                       std::to_string(pc98::default_instruction_budget) +
                       ", some 20 seconds of a real 386; counted a straight run of code at a time)")
        ->type_name("N")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 62).description(""));
}

}  // namespace lumo3d::tools
