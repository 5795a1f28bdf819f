#include "tools/dos_command.hpp"

#include <CLI/CLI.hpp>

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
#include "tools/fresh_machine.hpp"
#include "tools/printable_text.hpp"

namespace lumo3d::tools {

namespace {

struct DosOptions {
    ConsoleOptions console;
    MachineOptions machine;
    std::vector<std::string> arguments;
    std::vector<std::string> commands;
    std::vector<pc98::Key> keys;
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
        std::cerr << "lumo3d dos: machine fault: " << printable(fault.what()) << std::endl;
        return 1;
    }
    machine->console().set_listener(nullptr);
    std::cout << renderer.finish() << std::flush;
    return exit_code;
}

}  // namespace

void add_dos_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<DosOptions>();
    CLI::App* dos = app.add_subcommand("dos",
                                       "Run LUMO3D with ARGS on a fresh machine: no argument installs the "
                                       "resident service, any argument removes it. ARGS may also start with "
                                       "the program's name: lumo3d dos LUMO3D R. Several command lines run "
                                       "on one machine with -c: lumo3d dos -c LUMO3D -c \"LUMO3D R\"");
    options->console.add_color(*dos);
    options->console.add_raw(*dos);
    add_program_folder_option(*dos, options->machine);
    add_expanded_memory_option(*dos, options->machine);
    CLI::Option* arguments =
        dos->add_option("args", options->arguments, "Arguments for LUMO3D, or a command line that names the program");
    dos->add_option("-c,--command", options->commands,
                    "Run LINE at the machine's DOS prompt instead of ARGS; given again, the lines run one after "
                    "another on the same machine, and the exit status is the last one's: -c LUMO3D -c \"DEMO 3\"")
        ->type_name("LINE")
        ->allow_extra_args(false)
        ->excludes(arguments);
    dos->add_option_function<std::string>(
           "--keys",
           [options](const std::string& text) {
               auto keys = pc98::keys_for_text(text);
               if (auto* error = std::get_if<std::string>(&keys)) {
                   throw CLI::ValidationError("--keys", *error);
               }
               const auto& typed = std::get<std::vector<pc98::Key>>(keys);
               options->keys.insert(options->keys.end(), typed.begin(), typed.end());
           },
           "Type the keys of TEXT ahead, for programs that read the keyboard BIOS (INT 18h functions 00h and 01h): "
           "printable characters as on the PC-9801 keyboard, \\r or \\n RETURN, \\e ESC, \\t TAB, \\b BS, "
           "\\\\ the backslash")
        ->type_name("TEXT");
    dos->callback([options, &exit_code] { exit_code = run_dos(*options); });
}

}  // namespace lumo3d::tools
