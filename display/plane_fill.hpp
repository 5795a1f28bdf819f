#pragma once
// Dithered fills on the display planes.
//
// fill_plane_rectangle (function 72): the corners map to (X, row) (plane_coordinates.hpp)
// and are ordered; the rectangle is cut to clip_left..clip_right and the rows top..bottom
// and drawn in four passes, pass q loading tile row (Y0 + q) & 3 of each plane and drawing
// rows Y0 + q, Y0 + q + 4, ...: every row takes tile row (row & 3), so the dither stays fixed
// to the screen. A null colour keeps plane_tiles as the last fill left them. A rectangle
// outside the window, or an empty window, returns before the charger is switched on.
//
// fill_plane_gradient (function 73): a quadrilateral V0..V3 (a triangle repeats V0 as V3)
// cut into eight strips between P[t] = V0 + (V1 - V0) t / 8 and Q[t] = V3 + (V2 - V3) t / 8,
// each term the 16-bit difference sign-extended, shifted left by 10, times t, divided by
// 8192 truncating toward zero, its low 16 bits added. Strip k has plane levels
// min(16, unsigned(low 16 bits of k c[p]) >> 3) and complement levels
// min(16, unsigned(low 16 bits of (8 - k) c[p + 4]) >> 3), and goes to the polygon-filler
// hook with a null colour pointer, after plane_tiles has been rebuilt from its levels.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

void fill_plane_rectangle(Platform& p, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                          FarPtr colour);

void fill_plane_gradient(Platform& p, FarPtr polygon, FarPtr levels);

// The strip record function 73 hands the hook: a ScreenPolygon of four vertices whose first
// two words are 0, followed by the word 00FFh.
inline constexpr std::uint16_t gradient_strip_bytes = 6 + 4 * 4 + 2;

}  // namespace lumo3d
