#pragma once
// The PC-9801's refresh in its 400-line mode (24.83 kHz lines, 440 lines a refresh): the window
// shows the machine's screen at this rate.

namespace lumo3d::tools::window {

inline constexpr double refresh_hz = 56.42;

}  // namespace lumo3d::tools::window
