#pragma once
// The clip window (ClipWindow in the ServiceState): the rectangle of the 640 x 400 screen
// that drawing goes into. It sets the origin of the drawing coordinates, its centre, and its
// edges clamped to the screen bounds cut what is drawn. All arithmetic is 16-bit and wraps;
// "div 2" is a signed division truncating toward zero.
//   w = window_right - window_left + 1, h = window_bottom - window_top + 1 (unclamped)
//   rel_min_x = (-w) div 2, rel_max_x = (w div 2) - 1, rel_min_y = ((-h) div 2) + 1
//   screen x = x - rel_min_x + window_left, screen y = window_bottom - (y - rel_min_y)
// Each edge is clamped on one side only: a left edge beyond the right of the screen, or a
// bottom edge above its top, stays as it is, and the clamped window is then empty.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

// Function 19.
void set_clip_window(Platform& p, std::int16_t x_a, std::int16_t y_a, std::int16_t x_b, std::int16_t y_b);

}  // namespace lumo3d
