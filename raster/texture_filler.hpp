#pragma once
// The texture-mapped polygon fillers: a convex polygon into the 320 x 200 frame buffer with
// texels from the expanded-memory page frame, coordinates interpolated linearly in frame
// space (no perspective correction). The opaque filler writes every texel; the transparent
// one leaves the frame pixel where the texel is 0.
//
// Numeric contract:
//   frame coordinates  x := (x + 320) / 2, y := (200 - y) / 2, truncating toward zero, written
//                      back into the ScreenPolygon. The sums are formed in 32 bits, so
//                      coordinates near +-32767 land where exact arithmetic puts them; where
//                      the 16-bit sums do not overflow this is the 16-bit result
//   fixed point        edge parameter t, u, v and their steps carry 13 fraction bits (8192);
//                      edge slope = rise * 8192 / run, vertical edges +-262144000, and a zero
//                      slope puts the crossing at +-32000
//   divisions          signed 32-bit, truncating toward zero; texel column and row are u and v
//                      shifted right by 13 (floor)
//   crossing columns   x_start + (Y - y_start) * 8192 / slope, summed in 32 bits (the 16-bit
//                      sum wraps only for coordinates near the 16-bit limits)
//   texel              the byte at (row * row length + column) mod 65536 of the texture
//                      window's segment
//   clipping           to the whole buffer, columns 0..319 and rows 0..199; the clip window
//                      plays no part
// Rows span the first two edges active on them; a span covers both end columns and starts at
// the first edge's end. Polygons of up to `max_textured_vertices` are drawn; a polygon with
// more is left as it is and draws nothing. A null frame buffer draws nothing.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

// As many vertices as the outline polygon dispatch builds can have: every polygon the service
// hands over itself is drawn.
inline constexpr std::int16_t max_textured_vertices = 14;

enum class TexelZero : std::uint8_t { opaque, transparent };

// Function 102.
void fill_textured_polygon(Platform& p, FarPtr descriptor, FarPtr polygon, FarPtr tex_coords);
void fill_textured_polygon_transparent(Platform& p, FarPtr descriptor, FarPtr polygon, FarPtr tex_coords);

void fill_textured(Platform& p, FarPtr descriptor, FarPtr polygon, FarPtr tex_coords, TexelZero zero);

}  // namespace lumo3d
