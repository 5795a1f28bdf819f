#pragma once
// The clip window record: the rectangle of the 640 x 400 screen that drawing goes into, as it
// was requested and as it is after clamping to the screen bounds, and the values derived from
// it that the fillers use. All int16; all zero until graphics start sets the screen bounds.

#include <cstddef>
#include <cstdint>

namespace lumo3d {

struct ClipWindow {
    std::int16_t window_left, window_top, window_right, window_bottom;
    std::int16_t clip_left, clip_top, clip_right, clip_bottom;
    std::int16_t rel_min_x, rel_max_x, rel_min_y;
    std::int16_t screen_min_x, screen_min_y, screen_max_x, screen_max_y;
};

static_assert(sizeof(ClipWindow) == 30);
static_assert(offsetof(ClipWindow, clip_left) == 8);
static_assert(offsetof(ClipWindow, rel_min_x) == 16);
static_assert(offsetof(ClipWindow, screen_min_x) == 22);

}  // namespace lumo3d
