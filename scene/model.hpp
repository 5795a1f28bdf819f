#pragma once
// Model: 18 bytes, a polygon model that SceneNode records point at.
//   0  radius        int32, bounding radius about the node's origin, for depth culling
//   4  depth_sort    int16, 0 = polygons in array order, else ordered far to near
//   6  last_vertex   int16, index of the last vertex
//   8  last_polygon  int16, index of the last polygon
//   10 vertices      FarPtr to last_vertex + 1 Vector3 in the model's axes
//   14 polygons      FarPtr to last_polygon + 1 Polygon records
// FFFFFFFFh in a node's model entry means no model.

#include <cstdint>

#include "fixmath/vector_types.hpp"
#include "platform/platform.hpp"
#include "scene/polygon.hpp"
#include "scene/record_array.hpp"

namespace lumo3d {

namespace model_field {
inline constexpr std::uint16_t radius = 0;
inline constexpr std::uint16_t depth_sort = 4;
inline constexpr std::uint16_t last_vertex = 6;
inline constexpr std::uint16_t last_polygon = 8;
inline constexpr std::uint16_t vertices = 10;
inline constexpr std::uint16_t polygons = 14;
}  // namespace model_field

struct Model {
    static constexpr std::uint16_t size = 18;

    FarPtr at;

    bool is_none() const { return at.is_none(); }
    std::int32_t radius(Platform& p) const { return peek_s32(p, at + model_field::radius); }
    std::int16_t depth_sort(Platform& p) const { return peek_s16(p, at + model_field::depth_sort); }
    std::int16_t last_vertex(Platform& p) const { return peek_s16(p, at + model_field::last_vertex); }
    std::int16_t last_polygon(Platform& p) const { return peek_s16(p, at + model_field::last_polygon); }
    FarPtr vertices(Platform& p) const { return p.peek_far(at + model_field::vertices); }
    FarPtr polygons(Platform& p) const { return p.peek_far(at + model_field::polygons); }
    Vector3 vertex(Platform& p, std::int16_t i) const {
        return read_vector3(p, array_element(vertices(p), i, Vector3::size));
    }
    Polygon polygon(Platform& p, std::int16_t k) const { return Polygon::element(polygons(p), k); }
};

}  // namespace lumo3d
