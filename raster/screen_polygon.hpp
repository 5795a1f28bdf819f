#pragma once
// ScreenPolygon, the polygon record of the fillers: 4 bytes the fillers do not read, the
// int16 vertex count n, then n vertices of two int16 (x right, y up, from the centre of the
// clip window, in 640 x 400 units). Offsets wrap within the record's segment.

#include <cstdint>

#include "fixmath/vector_types.hpp"
#include "platform/platform.hpp"

namespace lumo3d {

namespace screen_polygon_field {
inline constexpr std::uint16_t vertex_count = 4;
inline constexpr std::uint16_t vertices = 6;  // vertex k at 6 + 4k: x, then y at 8 + 4k
inline constexpr std::uint16_t vertex_bytes = 4;
}  // namespace screen_polygon_field

struct ScreenPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

inline std::int16_t read_vertex_count(Platform& p, FarPtr polygon) {
    return peek_s16(p, polygon + screen_polygon_field::vertex_count);
}

inline FarPtr vertex_address(FarPtr polygon, std::uint16_t k) {
    return polygon +
           static_cast<std::uint32_t>(screen_polygon_field::vertices + screen_polygon_field::vertex_bytes * k);
}

inline ScreenPoint read_vertex(Platform& p, FarPtr polygon, std::uint16_t k) {
    const FarPtr at = vertex_address(polygon, k);
    return ScreenPoint{peek_s16(p, at), peek_s16(p, at + 2)};
}

inline void write_vertex(Platform& p, FarPtr polygon, std::uint16_t k, ScreenPoint v) {
    const FarPtr at = vertex_address(polygon, k);
    poke_s16(p, at, v.x);
    poke_s16(p, at + 2, v.y);
}

}  // namespace lumo3d
