#pragma once
// Near-plane clipping and perspective projection of one polygon edge.
//
// Numeric contract:
//   in front       z >= near_distance (a point on the plane is in front); signed 32-bit tests
//   crossing       c(F) + ((c(K) - c(F)) * s) / d for x, y, u and v, with F the end in front,
//                  K the end behind, s = N - z(F), d = z(K) - z(F); the product keeps its low
//                  32 bits, the division truncates toward zero; the crossing's z is N
//   projection     X = (x * S) / (z + O), Y likewise: 32-bit product, division toward zero,
//                  with S = projection_scale, O = depth_offset widened with their sign; the
//                  crossing point is divided by N + O
//   clamp          X and Y to -32767 .. +32767 (not -32768), stored as int16
//   texture pairs  copied for an end that survives; for a crossing the low 16 bits, unclamped
// Screen coordinates have their origin at the screen centre, x right and y up. The divisions
// are not guarded: the client keeps N + O at 1 or more, so every divisor is positive.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

enum class EdgeClip : std::int16_t {
    edge_behind = -1,   // both ends behind the plane: nothing is written
    edge_in_front = 0,  // both in front: both projected as they are
    edge_enters = 1,    // the first end behind: it becomes the crossing point
    edge_leaves = 2,    // the second end behind: it becomes the crossing point
};

// A screen point written by the clipper: int16 x, then int16 y.
inline constexpr std::uint16_t screen_point_size = 4;
// A texture pair: int16 u, then int16 v.
inline constexpr std::uint16_t texture_pair_size = 4;

// `a`, `b`: LongVector3 ends in view space. `out_a`, `out_b`: the clipped ends as screen
// points. `uv_a`, `uv_b`: the ends' texture pairs; `out_uv_a`, `out_uv_b`: those of the
// clipped ends. For every result but edge_behind all four outputs are written.
EdgeClip clip_project_edge(Platform& p, FarPtr a, FarPtr b, FarPtr out_a, FarPtr out_b, FarPtr uv_a, FarPtr uv_b,
                           FarPtr out_uv_a, FarPtr out_uv_b);

// One projected coordinate: (c * scale) / divisor, clamped to -32767 .. +32767.
std::int16_t project_coordinate(Platform& p, std::int32_t c, std::int32_t scale, std::int32_t divisor);

}  // namespace lumo3d
