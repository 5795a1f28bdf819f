#pragma once
// Polygon: 35 bytes, one of a Model's polygon array (polygon k at polygons + 35 k).
//   0  colour           int8, the fill colour of a flat polygon
//   1  flags            bit 3 textured; bit 1 (textured only) texel 0 is transparent
//   2  last_vertex      int8, vertex count - 1; 1 or less exempts it from back-face culling
//   3  vertex_numbers   int16 each, into the model's vertex array; vertex k at 3 + 2k
//   11 texture          FarPtr to the TextureDescriptor of a textured polygon
//   15 texcoords        byte u, byte v for each vertex; vertex k at 15 + 2k
//   23 reference_point  Vector3: a point of the polygon's plane, its depth key
//   29 normal           Vector3: only the direction matters
// A textured polygon has room for four vertex numbers; a flat one may continue them over the
// texture fields, to ten.

#include <cstdint>

#include "fixmath/fixed_point.hpp"
#include "fixmath/vector_types.hpp"
#include "platform/platform.hpp"
#include "scene/record_array.hpp"

namespace lumo3d {

namespace polygon_field {
inline constexpr std::uint16_t colour = 0;
inline constexpr std::uint16_t flags = 1;
inline constexpr std::uint16_t last_vertex = 2;
inline constexpr std::uint16_t vertex_numbers = 3;
inline constexpr std::uint16_t texture = 11;
inline constexpr std::uint16_t texcoords = 15;
inline constexpr std::uint16_t reference_point = 23;
inline constexpr std::uint16_t normal = 29;
}  // namespace polygon_field

namespace polygon_flag {
inline constexpr std::uint8_t transparent = 0x02;
inline constexpr std::uint8_t textured = 0x08;
}  // namespace polygon_flag

struct Polygon {
    static constexpr std::uint16_t size = 35;
    static constexpr std::uint8_t textured_vertex_capacity = 4;
    static constexpr std::uint8_t flat_vertex_capacity = 10;

    FarPtr at;

    static Polygon element(FarPtr polygons, std::int16_t k) { return Polygon{array_element(polygons, k, size)}; }

    std::int8_t colour(Platform& p) const { return narrow8(p.peek8(at + polygon_field::colour)); }
    std::uint8_t flags(Platform& p) const { return p.peek8(at + polygon_field::flags); }
    std::int8_t last_vertex(Platform& p) const { return narrow8(p.peek8(at + polygon_field::last_vertex)); }
    std::int16_t vertex_number(Platform& p, std::int16_t k) const {
        return peek_s16(p, array_element(at + polygon_field::vertex_numbers, k, 2));
    }
    FarPtr texture(Platform& p) const { return p.peek_far(at + polygon_field::texture); }
    std::uint8_t texcoord_u(Platform& p, std::int16_t k) const {
        return p.peek8(array_element(at + polygon_field::texcoords, k, 2));
    }
    std::uint8_t texcoord_v(Platform& p, std::int16_t k) const {
        return p.peek8(array_element(at + polygon_field::texcoords, k, 2) + 1);
    }
    Vector3 reference_point(Platform& p) const { return read_vector3(p, at + polygon_field::reference_point); }
    Vector3 normal(Platform& p) const { return read_vector3(p, at + polygon_field::normal); }
};

}  // namespace lumo3d
