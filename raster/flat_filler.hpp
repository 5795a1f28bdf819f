#pragma once
// The flat polygon filler: one convex polygon in one colour byte into the 320 x 200 frame
// buffer, through the service-wide edge tables.
//
// Numeric contract:
//   vertex mapping   X640 = x + window_left - rel_min_x, Y400 = window_bottom + rel_min_y - y;
//                    the row is Y400 >> 1 (floor) at once, the column X640 >> 1 (floor) after
//                    the vertical clip
//   vertical clip    rows clip_top >> 1 .. clip_bottom >> 1; an edge cut there moves its end
//                    by (rows cut) * (X difference) / (Y difference), the division truncating
//                    toward zero
//   edge walk        slope = (X difference << 16) / (Y difference), toward zero: a 16.16 step;
//                    each row's entry is the floor of the accumulated x
//   fill rule        each row from the least to the greatest x of its two table entries, both
//                    ends included; columns clipped to 0..319, never to the window's sides
// The sums and differences are formed wider than 16 bits (the products and the slope's
// dividend in 64 bits when 32 do not hold them), so a polygon near the 16-bit limits draws
// what exact arithmetic gives; where the 16-bit arithmetic does not overflow, every entry and
// every pixel is the 16-bit result. A table entry beyond the int16 range is held at its limit,
// which lies outside the frame either way. A null frame buffer draws nothing.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

// Function 22, and the default polygon filler: `colour` points to the colour byte.
void fill_flat_polygon(Platform& p, FarPtr polygon, FarPtr colour);

}  // namespace lumo3d
