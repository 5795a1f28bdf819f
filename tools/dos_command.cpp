#include "tools/dos_command.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc98/dos/dos.hpp"
#include "pc98/machine_fault.hpp"
#include "tools/console_options.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/printable_text.hpp"

namespace lumo3d::tools {

namespace {

struct DosOptions {
    ConsoleOptions console;
    MachineOptions machine;
    std::vector<std::string> arguments;
};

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

// A machine fault ends the run as it ends a script: the console output so far, then one line.
int run_dos(const DosOptions& options) {
    auto machine = make_fresh_machine(options.machine);
    pc98::ConsoleRenderer renderer(options.console.color_mode(), options.console.output());
    machine->console().set_listener([&](std::span<const std::uint8_t> bytes) { std::cout << renderer.feed(bytes); });
    std::optional<pc98::ExitStatus> status;
    try {
        status = machine->dos().run_command(command_line(options.arguments, options.machine));
    } catch (const pc98::MachineFault& fault) {
        machine->console().set_listener(nullptr);
        std::cout << renderer.finish() << std::flush;
        std::cerr << "lumo3d dos: machine fault: " << printable(fault.what()) << std::endl;
        return 1;
    }
    machine->console().set_listener(nullptr);
    std::cout << renderer.finish() << std::flush;
    return status ? status->code : 1;
}

}  // namespace

void add_dos_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<DosOptions>();
    CLI::App* dos = app.add_subcommand("dos",
                                       "Run LUMO3D with ARGS on a fresh machine: no argument installs the "
                                       "resident service, any argument removes it. ARGS may also start with "
                                       "the program's name: lumo3d dos LUMO3D R");
    options->console.add_color(*dos);
    options->console.add_raw(*dos);
    add_program_folder_option(*dos, options->machine);
    dos->add_option("args", options->arguments, "Arguments for LUMO3D, or a command line that names the program");
    dos->callback([options, &exit_code] { exit_code = run_dos(*options); });
}

}  // namespace lumo3d::tools
