#include "tools/dos_command.hpp"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "pc98/dos/dos.hpp"
#include "tools/console_options.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d::tools {

namespace {

struct DosOptions {
    ConsoleOptions console;
    std::vector<std::string> arguments;
};

int run_dos(const DosOptions& options) {
    auto machine = make_fresh_machine();
    pc98::ConsoleRenderer renderer(options.console.color_mode(), options.console.output());
    machine->console().set_listener([&](std::span<const std::uint8_t> bytes) { std::cout << renderer.feed(bytes); });
    std::string line = "LUMO3D";
    for (const std::string& a : options.arguments) {
        line += ' ' + a;
    }
    const auto status = machine->dos().run_command(line);
    std::cout << renderer.finish() << std::flush;
    return status ? status->code : 1;
}

}  // namespace

void add_dos_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<DosOptions>();
    CLI::App* dos = app.add_subcommand("dos", "Run LUMO3D with ARGS on a fresh machine: no argument installs the "
                                               "resident service, any argument removes it");
    options->console.add_color(*dos);
    options->console.add_raw(*dos);
    dos->add_option("args", options->arguments, "Arguments for LUMO3D");
    dos->callback([options, &exit_code] { exit_code = run_dos(*options); });
}

}  // namespace lumo3d::tools
