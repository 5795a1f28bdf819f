#pragma once
// lumo3d view SCENE: the scene in a window, rendered through the service frame by frame at its
// frame rate and looping, as `lumo3d render` renders it; the camera turned, moved, paused and
// stepped from the keyboard and the mouse, screenshots with F12, the scene read again when its
// files change. With --frames N it shows frames 0 to N - 1 and ends, writing the last with
// --screenshot.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tools/fresh_machine.hpp"

namespace lumo3d::tools::window {

struct ViewOptions {
    std::filesystem::path scene;
    MachineOptions machine;  // with a program folder: LUMO3D.COM renders, Tab switches to the native resident
    double fps = 15;
    std::optional<std::int32_t> frames;
    std::optional<std::filesystem::path> screenshot;
    std::uint32_t scale = 0;  // 0: the largest whole factor up to 2 that fits the screen
};

// 0 when the window was closed or the frames were shown; 1 after a message on standard error
// (no display, a scene that does not load, a machine fault).
int run_view(const ViewOptions& options);

}  // namespace lumo3d::tools::window
