#include "tools/command_options.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "pc98/keyboard.hpp"
#include "tools/console_options.hpp"
#include "tools/convert_command.hpp"
#include "tools/dos_command.hpp"
#include "tools/example_files.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/info_command.hpp"
#include "tools/render_output.hpp"
#include "tools/run_command.hpp"
#include "tools/scene/asset_files.hpp"
#include "tools/scene/scene_file.hpp"
#include "tools/script/reference.hpp"
#include "tools/serve_command.hpp"
#include "tools/window/dos_window.hpp"
#include "tools/window/view_command.hpp"

namespace lumo3d::tools {

void ConsoleOptions::add_color(CLI::App& app) {
    app.add_option("--color", color,
                   "Colour the console text: auto (when standard output is a terminal, unless NO_COLOR is set or "
                   "TERM=dumb), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->default_val("auto");
}

void ConsoleOptions::add_raw(CLI::App& app) {
    app.add_flag("--raw", raw, "Write the exact bytes of the console (code page 932 and escape sequences)");
}

void add_program_folder_option(CLI::App& app, MachineOptions& options) {
    app.add_option_function<std::string>(
           "--path", [&options](const std::string& folder) { options.program_folder = folder; },
           "Look a command name up first as DIR/NAME.COM and run it as a real program on the machine's x86 "
           "processor (LUMO3D then is LUMO3D.COM from DIR); DIR is also the drive A: of the DOS file functions, "
           "and nothing outside it")
        ->type_name("DIR")
        ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
    app.add_option("--max-instructions", options.max_instructions,
                   "With --path: the most x86 instructions one program, with the service calls it makes, or one "
                   "service call of a script, may run before the machine stops it with a fault (default " +
                       std::to_string(pc98::default_instruction_budget) +
                       ", some 80 seconds of a real 386 and at most a minute here; a call into DOS or the BIOS "
                       "counts as a thousand)")
        ->type_name("N")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 62).description(""));
    app.add_option("--free-space", options.drive_free_bytes,
                   "With --path: the free space of the drive A:, which programs' files may grow by in all "
                   "(default 32M; a number of bytes, or with K, M or G: 1440K, 100M)")
        ->type_name("SIZE")
        ->transform(CLI::AsSizeValue(false).description(""))
        ->check(CLI::Range(std::uint64_t{0}, std::uint64_t{1} << 62).description(""));
}

void add_expanded_memory_option(CLI::App& app, MachineOptions& options) {
    app.add_flag_callback(
        "--no-ems", [&options] { options.expanded_memory = pc98::ExpandedMemoryPresence::absent; },
        "A machine without expanded memory: no manager behind INT 67h, as a PC-9801 without an EMS board");
}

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
    const auto ending_in = [](const char* extension) {
        return CLI::Validator(
            [extension](std::string& file) {
                std::string end = std::filesystem::path(file).extension().string();
                std::transform(end.begin(), end.end(), end.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                return end == extension ? std::string() : file + " does not end in " + extension;
            },
            "");
    };
    CLI::Option* screenshot =
        dos->add_option_function<std::string>(
               "--screenshot", [options](const std::string& file) { options->screenshot = file; },
               "Write the screen as FILE (PNG, 640 x 400, as the monitor shows the graphics) when the last line ends")
            ->type_name("FILE")
            ->check(ending_in(".png"));
    CLI::Option* screenshot_at_key =
        dos->add_flag("--screenshot-at-key", options->screenshot_at_key,
                      "Take the --screenshot instead when a program first waits for a key that was not typed ahead, "
                      "and give it RETURN")
            ->needs(screenshot);
    dos->add_option_function<std::string>(
           "--record", [options](const std::string& file) { options->record = file; },
           "Record the screen as FILE (an animated GIF): a frame for every refresh in which it changed, with the "
           "delays of the PC-9801's 56.4 refreshes a second")
        ->type_name("FILE")
        ->check(ending_in(".gif"));
    CLI::Option* window =
        dos->add_flag("--window", options->window,
                      "Show the screen in a window (SDL2) as the lines run, at the PC-9801's 56.4 refreshes a "
                      "second: the graphics, or the text screen while they are off; the window's keys go to the "
                      "keyboard BIOS, F12 writes lumo3d-dos-NNNN.png; closing the window stops the machine "
                      "(exit status 130). No instruction budget unless --max-instructions is given "
                      "(docs/window.md)")
            ->excludes(screenshot_at_key);
    dos->add_option("--frames", options->frames, "With --window: stop after N refreshes (exit status 0)")
        ->type_name("N")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 40).description(""))
        ->needs(window);
    dos->add_option("--scale", options->scale,
                    "With --window: show the 640 x 400 screen N times as large (default: 2 where the screen has "
                    "room, else 1)")
        ->type_name("N")
        ->check(CLI::Range(1, 8).description(""))
        ->needs(window);
    dos->callback([options, dos, &exit_code] {
        if (!options->window) {
            exit_code = run_dos(*options);
            return;
        }
        // The window's user ends a program that runs for ever by closing it.
        if (dos->get_option("--max-instructions")->count() == 0) {
            options->machine.max_instructions = std::numeric_limits<std::uint64_t>::max();
        }
        exit_code = window::run_dos_window(*options);
    });
}

void add_run_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<RunOptions>();
    CLI::App* run = app.add_subcommand("run", "Run the script FILE (- for standard input) on one fresh machine");
    options->console.add_color(*run);
    add_program_folder_option(*run, options->machine);
    add_expanded_memory_option(*run, options->machine);
    run->add_flag("--profile", options->profile,
                  "After the run, print to standard error a table of the script's service calls (call FN) as "
                  "LUMO3D.COM ran them: line, function, x86 instructions and the clocks an 80386 would take "
                  "(estimated from Intel's timings, no wait states; docs/cycle-estimate.md). Needs --path")
        ->needs(run->get_option("--path"));
    run->add_option("file", options->file, "The script; - reads it from standard input")->required();
    run->footer(script::language_reference());
    run->callback([options, &exit_code] { exit_code = run_file(*options); });
}

void add_render_command(CLI::App& app, int& exit_code) {
    auto request = std::make_shared<RenderRequest>();
    CLI::App* render = app.add_subcommand(
        "render",
        "Render the scene file SCENE through the service on a fresh machine and write what the monitor "
        "shows: OUT.png one frame, OUT.gif the animation, NAME%03d.png numbered frames");
    render->add_option("scene", request->scene, "The scene file (TOML)")->required();
    render->add_option("-o,--output", request->output, "The picture file(s) to write")->required();
    render->add_option("--frame", request->frame, "The frame to write as one PNG (default 0)")->type_name("N");
    render->add_option("--fps", request->fps, "Frames a second of a GIF")->default_val(15)->type_name("N");
    render->add_flag("--frame-buffer", request->frame_buffer,
                     "Write the 320 x 200 frame buffer (640 x 200 dots, as `png frame` does) instead of the monitor "
                     "(without the outlines of outline-mode models: they are drawn on the display planes)");
    render->add_flag("-q,--quiet", request->quiet, "No progress bar, no warnings");
    add_program_folder_option(*render, request->machine);
    render->footer(scene::scene_format_help());
    render->callback([request, &exit_code] { exit_code = render_to_files(*request, "lumo3d render"); });
}

void add_demo_command(CLI::App& app, int& exit_code) {
    auto request = std::make_shared<RenderRequest>();
    CLI::App* demo = app.add_subcommand(
        "demo",
        "Render the demonstration scene (examples/demo/demo.toml; installed, share/lumo3d/demo beside the "
        "program's bin folder): a textured model turning in a room, a child orbiting it, flat and see-through "
        "polygons in painter's order");
    demo->add_option("-o,--output", request->output, "The picture file(s) to write, as for render")
        ->default_val("demo.gif");
    demo->add_option("--frame", request->frame, "The frame to write as one PNG")->type_name("N");
    demo->add_option("--fps", request->fps, "Frames a second of a GIF")->default_val(15)->type_name("N");
    demo->add_flag("-q,--quiet", request->quiet, "No progress bar");
    request->show_warnings = false;  // the demo's own scene: nothing in it for a user to mend
    add_program_folder_option(*demo, request->machine);
    demo->callback([request, &exit_code] {
        try {
            request->scene = demo_scene_file();
        } catch (const std::exception& error) {
            std::cerr << "lumo3d demo: " << error.what() << std::endl;
            exit_code = 1;
            return;
        }
        exit_code = render_to_files(*request, "lumo3d demo");
        if (exit_code == 0 && !request->quiet) {
            std::cerr << "lumo3d demo: wrote " << request->output.string() << " from " << request->scene.string()
                      << std::endl;
        }
    });
}

void add_info_command(CLI::App& app, int& exit_code) {
    auto file = std::make_shared<std::string>();
    CLI::App* info = app.add_subcommand("info",
                                        "Tell what the scene file SCENE becomes: nodes, models, polygons, "
                                        "vertices, texture pages, client memory, the palette, warnings");
    info->add_option("scene", *file, "The scene file (TOML)")->required();
    info->callback([file, &exit_code] { exit_code = show_info(*file); });
}

void add_convert_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* command = app.add_subcommand(
        "convert",
        std::string("Write the scene of the scene file SCENE as the files a PC-9801 program loads without a parser, "
                    "into the folder DIR: ") +
            scene::model_file_name + " (the records as they lie in memory, with the far pointers to relocate), " +
            scene::texture_file_name + " (16 KB pages of expanded memory) and " + scene::palette_file_name +
            " (the palette); docs/asset-format.md describes them");
    command->add_option("scene", options->scene, "The scene file (TOML)");
    command->add_option("-o,--output", options->output, "The folder to write the files into")->type_name("DIR");
    command
        ->add_option("--check", options->check,
                     "Read the files in DIR back instead, and tell what they hold or why they are refused")
        ->type_name("DIR")
        ->excludes(command->get_option("-o"));
    command->callback([options, &exit_code] { exit_code = convert(*options); });
}

void add_view_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<window::ViewOptions>();
    CLI::App* view = app.add_subcommand(
        "view",
        "Show the scene file SCENE in a window, rendered through the service at its frame rate and looping: "
        "arrows or a drag turn the camera about the scene's centre, + - or the wheel move it nearer and "
        "farther, W A S D move it, Home resets it, Space pauses, . steps a frame, F12 writes SCENE-NNNN.png "
        "beside the scene, F1 shows the keys, Tab switches between LUMO3D.COM and the native resident (with "
        "--path), Esc or Q quits. Edits of the scene's files are read again at once");
    view->add_option("scene", options->scene, "The scene file (TOML)")->required();
    view->add_option("--fps", options->fps, "Frames a second, as a GIF's")->default_val(15)->type_name("N");
    view->add_option("--frames", options->frames,
                     "Show frames 0 to N - 1 once and end (the last on the screen for a refresh)")
        ->type_name("N");
    view->add_option("--screenshot", options->screenshot,
                     "When the window ends, write the frame it shows, as `lumo3d render` writes it, to FILE (PNG)")
        ->type_name("FILE");
    view->add_option("--scale", options->scale,
                     "Show the 640 x 400 screen N times as large (default: 2 where the screen has room, else 1)")
        ->type_name("N")
        ->check(CLI::Range(1, 8).description(""));
    add_program_folder_option(*view, options->machine);
    view->callback([options, &exit_code] { exit_code = window::run_view(*options); });
}

void add_serve_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<ServeOptions>();
    CLI::App* command = app.add_subcommand(
        "serve",
        "Serve the files of DIR over HTTP for a browser, until interrupted (Ctrl-C): by default the playground page "
        "that scripts/build-web.sh writes into build/web, where the demo turns, its scene can be edited and "
        "files dropped on it");
    command->add_option("dir", options->folder, "The folder to serve (default: " + default_page_folder().string() + ")")
        ->type_name("DIR");
    command->add_option("-p,--port", options->port, "The TCP port; 0 takes any free one, which the first line tells")
        ->default_val(8000)
        ->type_name("N")
        ->check(CLI::Range(0, 65535).description(""));
    command
        ->add_option("--bind", options->address,
                     "The address to listen on: 127.0.0.1 (this machine only), ::1, or 0.0.0.0 to let other machines "
                     "see the page")
        ->default_val("127.0.0.1")
        ->type_name("ADDRESS");
    command->add_flag("-q,--quiet", options->quiet, "No line on standard error for each request");
    command->callback([options, &exit_code] { exit_code = serve_folder(*options); });
}

}  // namespace lumo3d::tools
