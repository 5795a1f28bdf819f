#pragma once
// Polygon drawing dispatch: one polygon of the current model, its vertices in view space in
// view_vertex_buffer, becomes a ScreenPolygon and a TexCoordList in the routine's own frame
// and goes to the flat filler or to one of the texture fillers, as its flags say.
//
//   draw_polygon_clipped    every edge through clip_project_edge, from the edge that ends at
//                           vertex 0; the outline keeps the polygon's winding
//   draw_polygon_unclipped  every vertex projected as it is: X = (x * S) / (z + O), the 32-bit
//                           product divided toward zero and clamped to -32767 .. +32767
// Both draw nothing for an outline of two points or fewer. A flat polygon's colour byte goes
// to the filler sign-extended in a word. The outline has room for `outline_capacity` points: a
// Polygon whose last_vertex exceeds `max_last_vertex` is not drawn, and neither is one whose
// clipped outline would not fit (a ten-vertex outline that zigzags across the near plane
// clips to fifteen points); nothing is ever written past the outline.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

inline constexpr std::int16_t outline_capacity = 14;
// Ten vertices: a flat polygon's vertex numbers run on over its texture fields.
inline constexpr std::int16_t max_last_vertex = 9;

void draw_polygon_clipped(Platform& p, std::int16_t polygon_number);
void draw_polygon_unclipped(Platform& p, std::int16_t polygon_number);

// The routine's frame: the ScreenPolygon, the TexCoordList and the colour word, each list
// followed by a few bytes of room that nothing writes, then the clipper's inputs and outputs.
namespace dispatch_frame {
inline constexpr std::uint16_t screen_polygon = 0;
inline constexpr std::uint16_t after_screen_polygon = 6 + 4 * outline_capacity;  // 62
inline constexpr std::uint16_t tex_coords = after_screen_polygon + 4;
inline constexpr std::uint16_t after_tex_coords = tex_coords + 3 + 2 * outline_capacity;  // 97
inline constexpr std::uint16_t colour = after_tex_coords + 5;
inline constexpr std::uint16_t out_a = colour + 2;
inline constexpr std::uint16_t out_b = out_a + 4;
inline constexpr std::uint16_t uv_a = out_b + 4;
inline constexpr std::uint16_t uv_b = uv_a + 4;
inline constexpr std::uint16_t out_uv_a = uv_b + 4;
inline constexpr std::uint16_t out_uv_b = out_uv_a + 4;
inline constexpr std::uint16_t size = out_uv_b + 4;
static_assert(size == 128);
}  // namespace dispatch_frame

}  // namespace lumo3d
