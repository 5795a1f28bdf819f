#include "tools/demo_command.hpp"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <memory>

#include "tools/example_files.hpp"
#include "tools/render_output.hpp"

namespace lumo3d::tools {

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

}  // namespace lumo3d::tools
