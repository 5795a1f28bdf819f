#include "tools/command_line.hpp"

#include <CLI/CLI.hpp>

#include <cstddef>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "generated/lumo3d_version.hpp"
#include "tools/command_options.hpp"
#include "tools/printable_text.hpp"

namespace lumo3d::tools {

namespace {

constexpr const char* program_name = "lumo3d";

// The usage line of the command the arguments had reached, or of lumo3d itself.
std::string usage_line(const CLI::App& app) {
    const CLI::App* shown = &app;
    std::string name = program_name;
    for (const CLI::App* command : app.get_subcommands()) {
        shown = command;
        name += " " + command->get_name();
    }
    return CLI::Formatter().make_usage(shown, name);
}

// "dos, run, ... and help": the names of the commands.
std::string command_names(const CLI::App& app) {
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + commands[i]->get_name();
    }
    return names;
}

// What is wrong with the arguments. Without a command, what stood in its place is named rather
// than the library's "A subcommand is required".
std::string usage_problem(const CLI::App& app, const CLI::ParseError& error) {
    if (app.get_subcommands().empty()) {
        const std::vector<std::string> rest = app.remaining();
        if (rest.empty()) {
            return "no command given (the commands are " + command_names(app) + ")";
        }
        return (rest.front().starts_with('-') ? "unknown option " : "unknown command ") + rest.front() +
               " (the commands are " + command_names(app) + ")";
    }
    return error.what();
}

// lumo3d help [COMMAND]: the help of lumo3d, or of one command.
void add_help_command(CLI::App& app) {
    auto topic = std::make_shared<std::string>();
    std::vector<std::string> names;
    for (const CLI::App* command : std::as_const(app).get_subcommands([](const CLI::App*) { return true; })) {
        names.push_back(command->get_name());
    }
    names.emplace_back("help");
    CLI::App* help = app.add_subcommand("help", "Show the help of lumo3d, or of COMMAND");
    help->add_option("command", *topic, "The command whose options to show")
        ->type_name("COMMAND")
        ->check(CLI::IsMember(names));
    help->callback([&app, help, topic] {
        if (topic->empty()) {
            std::cout << app.get_formatter()->make_help(&app, program_name, CLI::AppFormatMode::Normal);
        } else if (*topic == "help") {
            std::cout << help->help(program_name);
        } else {
            std::cout << app.get_subcommand(*topic)->help(program_name);
        }
    });
}

}  // namespace

int run_command_line(int argc, const char* const* argv) {
    CLI::App app{"lumo3d: a resident 3D rendering service for the PC-9801 under MS-DOS, on a software PC-9801"};
    app.name(program_name);
    app.set_version_flag("--version", std::string(program_name) + " " + std::string(version),
                         "Print the version and exit");
    app.require_subcommand(1);
    app.footer("Run 'lumo3d help COMMAND' for the options of a command.");
    int exit_code = 0;
    add_dos_command(app, exit_code);
    add_run_command(app, exit_code);
    add_render_command(app, exit_code);
    add_demo_command(app, exit_code);
    add_info_command(app, exit_code);
    add_convert_command(app, exit_code);
    add_serve_command(app, exit_code);
    add_view_command(app, exit_code);
    add_help_command(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& request) {
        return app.exit(request);
    } catch (const CLI::CallForAllHelp& request) {
        return app.exit(request);
    } catch (const CLI::CallForVersion& request) {
        return app.exit(request);
    } catch (const CLI::ParseError& error) {
        // The library's messages quote the arguments: their control bytes are shown escaped.
        std::cerr << program_name << ": " << printable(usage_problem(app, error)) << '\n'
                  << usage_line(app) << "Try 'lumo3d help' for more information." << std::endl;
        return exit_usage;
    } catch (const std::bad_alloc&) {
        // The commands report the faults of the machine and of a script themselves; whatever
        // still comes out of them ends the run with one line, never a signal.
        std::cout.flush();
        std::cerr << program_name << ": out of memory" << std::endl;
        return 1;
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << program_name << ": " << printable(error.what()) << std::endl;
        return 1;
    } catch (...) {
        std::cout.flush();
        std::cerr << program_name << ": the run ended abnormally" << std::endl;
        return 1;
    }
    return exit_code;
}

}  // namespace lumo3d::tools
