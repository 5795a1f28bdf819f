#include "tools/dos_command.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pc98/dos/dos.hpp"
#include "pc98/keyboard.hpp"
#include "pc98/machine_fault.hpp"
#include "tools/console_options.hpp"
#include "tools/fault_text.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/printable_text.hpp"

namespace lumo3d::tools {

namespace {

// The command line: LUMO3D with the arguments, unless the first argument is itself the name of
// a program of the machine (LUMO3D, or NAME for a NAME.COM of the program folder), which then
// runs with the rest: "lumo3d dos R" and "lumo3d dos LUMO3D R" both remove the service.
std::string command_line(const std::vector<std::string>& arguments, const MachineOptions& machine) {
    std::string line = "LUMO3D";
    std::size_t first = 0;
    if (!arguments.empty()) {
        std::string name = arguments.front();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (name.ends_with(".COM")) {
            name.resize(name.size() - 4);
        }
        const bool in_folder = machine.program_folder && pc98::Dos::has_program_file(*machine.program_folder, name);
        if (name == "LUMO3D" || in_folder) {
            line = arguments.front();
            first = 1;
        }
    }
    for (std::size_t i = first; i < arguments.size(); ++i) {
        line += ' ' + arguments[i];
    }
    return line;
}

}  // namespace

// The lines run one after another on the one machine, as at its prompt, whatever each one's
// exit code; the exit status is the last line's, as a shell's is (1 for a line DOS does not
// know, after its message). A machine fault ends the run as it ends a script: the console
// output so far, then one line.
int run_dos(const DosOptions& options) {
    // Nothing but DOS programs runs on this machine, so they have all 640 KB.
    MachineOptions machine_options = options.machine;
    machine_options.dos_memory = pc98::memory_map::DosMemory::whole;
    auto machine = make_fresh_machine(machine_options);
    machine->keyboard().type(options.keys);
    pc98::ConsoleRenderer renderer(options.console.color_mode(), options.console.output());
    machine->console().set_listener([&](std::span<const std::uint8_t> bytes) { std::cout << renderer.feed(bytes); });
    const std::vector<std::string> lines =
        options.commands.empty() ? std::vector<std::string>{command_line(options.arguments, options.machine)}
                                 : options.commands;
    int exit_code = 0;
    try {
        for (const std::string& line : lines) {
            const auto status = machine->dos().run_command(line);
            exit_code = status ? status->code : 1;
        }
    } catch (const pc98::MachineFault& fault) {
        machine->console().set_listener(nullptr);
        std::cout << renderer.finish() << std::flush;
        std::cerr << "lumo3d dos: machine fault: " << printable(fault_text(fault)) << std::endl;
        return 1;
    }
    machine->console().set_listener(nullptr);
    std::cout << renderer.finish() << std::flush;
    return exit_code;
}

}  // namespace lumo3d::tools
