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
    bool quiet = false;
    MachineOptions machine;
};

// The exit status: 0, or 1 after a message on standard error (bad input, an interrupted run).
int render_to_files(const RenderRequest& request, const std::string& command_name);

}  // namespace lumo3d::tools
