#include "tools/render_command.hpp"

#include <CLI/CLI.hpp>

#include <memory>

#include "tools/render_output.hpp"
#include "tools/scene/scene_file.hpp"

namespace lumo3d::tools {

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
    render->add_flag("-q,--quiet", request->quiet, "No progress bar");
    add_program_folder_option(*render, request->machine);
    render->footer(scene::scene_format_help());
    render->callback([request, &exit_code] { exit_code = render_to_files(*request, "lumo3d render"); });
}

}  // namespace lumo3d::tools
