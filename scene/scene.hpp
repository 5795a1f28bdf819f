#pragma once
// Scene: 50 bytes and a far pointer per root node; the viewer and the list of roots.
//   0  camera_position  LongVector3, the viewer in the world
//   12 view_rotation    Matrix3, world axes to view axes
//   30 world_rotation   Matrix3, applied to the roots before the camera (function 52)
//   48 last_root        int16; -1 = no roots
//   50 roots            FarPtr to each root SceneNode

#include <cstdint>

#include "fixmath/vector_types.hpp"
#include "platform/platform.hpp"
#include "scene/record_array.hpp"
#include "scene/scene_node.hpp"

namespace lumo3d {

namespace scene_field {
inline constexpr std::uint16_t camera_position = 0;
inline constexpr std::uint16_t view_rotation = 12;
inline constexpr std::uint16_t world_rotation = 30;
inline constexpr std::uint16_t last_root = 48;
inline constexpr std::uint16_t roots = 50;
}  // namespace scene_field

struct Scene {
    static constexpr std::uint16_t fixed_size = scene_field::roots;

    FarPtr at;

    FarPtr field(std::uint16_t offset) const { return at + offset; }

    LongVector3 camera_position(Platform& p) const { return read_long_vector3(p, at + scene_field::camera_position); }
    std::int16_t last_root(Platform& p) const { return peek_s16(p, at + scene_field::last_root); }
    SceneNode root(Platform& p, std::int16_t i) const {
        return SceneNode{p.peek_far(array_element(at + scene_field::roots, i, 4))};
    }
};

}  // namespace lumo3d
