#pragma once
// Lines and dots on the display planes, cut to the clip window. Coordinates of the internal
// routines are plane dots X and rows (plane_coordinates.hpp).
//
// plot_plane_dot stores the byte 80h >> (X & 7) at B000h:(row x 80 + (X >> 3)) if the dot
// lies in the window's columns and rows: in read-modify-write mode only that dot takes the
// tile colour; with the charger off the store replaces that byte of plane 1.
//
// draw_plane_line, charger in read-modify-write mode with its tiles loaded:
//   rows are clipped first, as the flat filler clips: the x correction is a 32-bit product
//   of sign-extended 16-bit differences divided truncating toward zero, its low 16 bits added;
//   vertical lines (X0 = X1) store one dot a row with no per-dot test; horizontal lines are
//   spans (and so follow the span pattern); a steep line (|dx| < |dy|) steps by rows and a
//   shallow one by columns, with a 22.10 step ((d << 10) / n, truncating) added to an
//   accumulator that starts at a fraction of 0; each dot goes through plot_plane_dot. Both
//   ends are drawn.
//
// draw_plane_polygon_outline (hook value 1) draws a ScreenPolygon's edges, vertex k to k + 1
// and the last back to vertex 0, in one tile byte a plane: row 0 of the tile of the
// DitherColour's levels. With a null colour, as function 73 calls the hook, it takes row 0
// of plane_tiles, which the gradient has just built from the strip's levels.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

void plot_plane_dot(Platform& p, std::int16_t x, std::int16_t row);
void draw_plane_line(Platform& p, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);

// Function 21: one dot, without touching the charger.
void plot_plane_point(Platform& p, std::int16_t x, std::int16_t y);

// Function 33: a line in four tile words, planes 0..3 (the charger takes each low byte).
void draw_plane_line_tiled(Platform& p, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                           std::uint16_t tile0, std::uint16_t tile1, std::uint16_t tile2, std::uint16_t tile3);

void draw_plane_polygon_outline(Platform& p, FarPtr polygon, FarPtr colour);

}  // namespace lumo3d
