#pragma once
// ScreenPolygon, the record the fillers take: vertices in drawing coordinates of 640 x 400
// units, x to the right and y up, measured from the centre of the clip window (flat filler)
// or of the screen (texture fillers).
//   +0      4 bytes  not read by the fillers
//   +4      int16    vertex_count
//   +6 + 4k int16    x of vertex k
//   +8 + 4k int16    y of vertex k

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d::screen_polygon {

inline constexpr std::uint16_t vertex_count = 4;
inline constexpr std::uint16_t first_vertex = 6;
inline constexpr std::uint16_t vertex_size = 4;

constexpr std::uint16_t size(std::uint16_t vertices) {
    return static_cast<std::uint16_t>(first_vertex + vertex_size * vertices);
}
inline FarPtr x_of(FarPtr polygon, std::int16_t k) {
    return polygon + static_cast<std::uint32_t>(first_vertex + vertex_size * k);
}
inline FarPtr y_of(FarPtr polygon, std::int16_t k) { return x_of(polygon, k) + 2; }

}  // namespace lumo3d::screen_polygon
