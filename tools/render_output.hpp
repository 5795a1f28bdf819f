#pragma once
// Rendering a scene file into picture files, for `lumo3d render` and `lumo3d demo`:
//   OUT.png            one frame (`frame`, default 0), what the monitor shows, 640 x 400;
//   OUT.gif            every frame as an animated GIF, 640 x 400, looping;
//   NAME%03d.png       every frame as numbered PNGs (a printf-style %d, with flags and width);
// with `frame_buffer`, the pictures are of the 320 x 200 frame buffer (640 x 200 dots) instead.
// Files are written whole or not at all. A progress bar goes to standard error for more than one
// frame when it is a terminal.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/fresh_machine.hpp"

namespace lumo3d::tools {

struct RenderRequest {
    std::filesystem::path scene;
    std::filesystem::path output;
    std::optional<std::int32_t> frame;
    double fps = 15;
    bool frame_buffer = false;
    bool quiet = false;         // no progress bar, no warnings
    bool show_warnings = true;  // the scene's warnings on standard error (not for the demo's own)
    MachineOptions machine;
};

// The exit status: 0, or 1 after a message on standard error. A signal that ends the program
// meanwhile leaves no file (atomic_output.hpp).
int render_to_files(const RenderRequest& request, const std::string& command_name);

// The name of frame `frame` for a numbered output ("f%03d.png"): the number as printf's %d with
// the pattern's flag and width would write it, with no bound on the width's room.
std::filesystem::path numbered_output(const std::filesystem::path& output, std::int32_t frame);

}  // namespace lumo3d::tools
