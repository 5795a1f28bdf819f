#pragma once
// SceneNode: 128 bytes and a far pointer per child; nodes form the client's tree.
//   0   reserved            not read or written by the service
//   4   local_position      LongVector3, the origin in the parent's axes (a root's: world axes)
//   16  view_position       LongVector3, the origin in view space (hierarchy transform)
//   28  local_rotation      Matrix3, the axes relative to the parent
//   46  view_rotation       Matrix3, the axes in view space (hierarchy transform)
//   64  centre_offset       LongVector3, the bounding centre from the origin, in the node's axes
//   76  view_centre_offset  LongVector3, centre_offset in view axes (function 52 only)
//   88  draw_gate           FarPtr; function 0 draws the node only while it is FFFFFFFFh
//   92  depth_sort          int16, 0 = models in list order, else ordered; 1 in the last root
//                           of a Scene also orders the whole scene
//   94  last_model          int16, 0 to 2; -1 = no models
//   96  models              three FarPtr to Model; the first is also the culling model, and
//                           FFFFFFFFh there hides the node from culling (children still visited)
//   108 model_offsets       three Vector3, each model's offset in the node's axes, for ordering
//   126 last_child          int16; -1 = no children
//   128 children            FarPtr to each child SceneNode
// The pairs local/view of position, rotation and centre offset lie back to back, as the
// parent kernels expect (a Matrix3 18 bytes, a LongVector3 12 bytes after its source).

#include <cstdint>

#include "fixmath/vector_types.hpp"
#include "platform/platform.hpp"
#include "scene/model.hpp"
#include "scene/record_array.hpp"

namespace lumo3d {

namespace scene_node_field {
inline constexpr std::uint16_t reserved = 0;
inline constexpr std::uint16_t local_position = 4;
inline constexpr std::uint16_t view_position = 16;
inline constexpr std::uint16_t local_rotation = 28;
inline constexpr std::uint16_t view_rotation = 46;
inline constexpr std::uint16_t centre_offset = 64;
inline constexpr std::uint16_t view_centre_offset = 76;
inline constexpr std::uint16_t draw_gate = 88;
inline constexpr std::uint16_t depth_sort = 92;
inline constexpr std::uint16_t last_model = 94;
inline constexpr std::uint16_t models = 96;
inline constexpr std::uint16_t model_offsets = 108;
inline constexpr std::uint16_t last_child = 126;
inline constexpr std::uint16_t children = 128;
}  // namespace scene_node_field

static_assert(scene_node_field::view_position == scene_node_field::local_position + LongVector3::size);
static_assert(scene_node_field::view_rotation == scene_node_field::local_rotation + Matrix3::size);
static_assert(scene_node_field::view_centre_offset == scene_node_field::centre_offset + LongVector3::size);

struct SceneNode {
    static constexpr std::uint16_t fixed_size = scene_node_field::children;
    static constexpr std::int16_t model_capacity = 3;

    FarPtr at;

    FarPtr field(std::uint16_t offset) const { return at + offset; }

    LongVector3 local_position(Platform& p) const {
        return read_long_vector3(p, at + scene_node_field::local_position);
    }
    LongVector3 view_position(Platform& p) const { return read_long_vector3(p, at + scene_node_field::view_position); }
    LongVector3 view_centre_offset(Platform& p) const {
        return read_long_vector3(p, at + scene_node_field::view_centre_offset);
    }
    Matrix3 view_rotation(Platform& p) const { return read_matrix3(p, at + scene_node_field::view_rotation); }
    FarPtr draw_gate(Platform& p) const { return p.peek_far(at + scene_node_field::draw_gate); }
    std::int16_t depth_sort(Platform& p) const { return peek_s16(p, at + scene_node_field::depth_sort); }
    std::int16_t last_model(Platform& p) const { return peek_s16(p, at + scene_node_field::last_model); }
    Model model(Platform& p, std::int16_t m) const {
        return Model{p.peek_far(array_element(at + scene_node_field::models, m, 4))};
    }
    Vector3 model_offset(Platform& p, std::int16_t m) const {
        return read_vector3(p, array_element(at + scene_node_field::model_offsets, m, Vector3::size));
    }
    std::int16_t last_child(Platform& p) const { return peek_s16(p, at + scene_node_field::last_child); }
    // Inline in every build: the node walks call it at each level, and a call (its result
    // through memory, its index on the stack) would add to every level's frame.
    [[gnu::always_inline]] SceneNode child(Platform& p, std::int16_t i) const {
        return SceneNode{p.peek_far(array_element(at + scene_node_field::children, i, 4))};
    }
};

}  // namespace lumo3d
