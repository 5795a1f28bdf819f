#include "scene/hierarchy.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/kernels.hpp"
#include "resident/service_state.hpp"
#include "scene/node_walk.hpp"

namespace lumo3d {

namespace {

namespace field = scene_node_field;

enum class Centres : std::uint8_t { keep, turn };

constexpr LongVector3 wrapping_add(const LongVector3& a, const LongVector3& b) {
    return LongVector3{lumo3d::wrapping_add(a.x, b.x), lumo3d::wrapping_add(a.y, b.y), lumo3d::wrapping_add(a.z, b.z)};
}
constexpr LongVector3 wrapping_sub(const LongVector3& a, const LongVector3& b) {
    return LongVector3{lumo3d::wrapping_sub(a.x, b.x), lumo3d::wrapping_sub(a.y, b.y), lumo3d::wrapping_sub(a.z, b.z)};
}

// One node's own work in the walk, out of line so that its frame (the vectors it adds) is not
// part of every level of the recursion.
[[gnu::noinline]] void place_in_parent(Platform& p, SceneNode parent, SceneNode node, Centres centres) {
    p.state().current_parent_matrix = parent.field(field::view_rotation);
    parent_matrix_kernel(p, node.field(field::local_rotation));
    parent_vector_kernel(p, node.field(field::local_position));
    write_long_vector3(p, node.field(field::view_position),
                       wrapping_add(node.view_position(p), parent.view_position(p)));
    if (centres == Centres::turn) {
        parent_vector_kernel(p, node.field(field::centre_offset));
    }
}

// A template on the centres, so that a level passes three arguments, not four.
template <Centres centres>
void walk(Platform& p, SceneNode parent, SceneNode node) {
    const StackFrame frame(p, node_walk_frame_bytes, node_walk_overflow);
    place_in_parent(p, parent, node, centres);
    const std::int16_t last = node.last_child(p);
    for (std::int32_t i = 0; i <= last; ++i) {
        walk<centres>(p, node, node.child(p, narrow16(i)));
    }
}

// view_position := (the position at `from` - `origin`) x the matrix at `rotation`.
void place_relative(Platform& p, SceneNode node, FarPtr from, const LongVector3& origin, FarPtr rotation) {
    const LongVector3 d = wrapping_sub(read_long_vector3(p, from), origin);
    write_long_vector3(p, node.field(field::view_position), long_vector_times_matrix(d, read_matrix3(p, rotation)));
}

}  // namespace

void walk_children(Platform& p, SceneNode parent, SceneNode node) {
    walk<Centres::keep>(p, parent, node);
}

void walk_children_with_centres(Platform& p, SceneNode parent, SceneNode node) {
    walk<Centres::turn>(p, parent, node);
}

void transform_scene_camera(Platform& p, FarPtr scene_at) {
    const Scene scene{scene_at};
    const FarPtr view_rotation = scene.field(scene_field::view_rotation);
    const std::int16_t last_root = scene.last_root(p);
    for (std::int32_t i = 0; i <= last_root; ++i) {
        const SceneNode root = scene.root(p, narrow16(i));
        p.state().current_node = root.at;
        multiply_matrices_kernel(p, root.field(field::local_rotation), root.field(field::view_rotation), view_rotation);
        place_relative(p, root, root.field(field::local_position), scene.camera_position(p), view_rotation);
        const std::int16_t last_child = root.last_child(p);
        for (std::int32_t j = 0; j <= last_child; ++j) {
            walk_children(p, root, root.child(p, narrow16(j)));
        }
    }
}

void transform_scene_two_stage(Platform& p, FarPtr scene_at) {
    const Scene scene{scene_at};
    const FarPtr world_rotation = scene.field(scene_field::world_rotation);
    const FarPtr view_rotation = scene.field(scene_field::view_rotation);
    const std::int16_t last_root = scene.last_root(p);
    for (std::int32_t i = 0; i <= last_root; ++i) {
        const SceneNode root = scene.root(p, narrow16(i));
        p.state().current_node = root.at;
        // World stage.
        multiply_matrices_kernel(p, root.field(field::local_rotation), root.field(field::view_rotation),
                                 world_rotation);
        transform_long_vector_kernel(p, root.field(field::local_position), root.field(field::view_position),
                                     world_rotation);
        transform_long_vector_kernel(p, root.field(field::centre_offset), root.field(field::view_centre_offset),
                                     world_rotation);
        // Camera stage, in place: the kernels read their whole input before they write.
        multiply_matrices_kernel(p, root.field(field::view_rotation), root.field(field::view_rotation), view_rotation);
        place_relative(p, root, root.field(field::view_position), scene.camera_position(p), view_rotation);
        transform_long_vector_kernel(p, root.field(field::view_centre_offset), root.field(field::view_centre_offset),
                                     view_rotation);
        const std::int16_t last_child = root.last_child(p);
        for (std::int32_t j = 0; j <= last_child; ++j) {
            walk_children_with_centres(p, root, root.child(p, narrow16(j)));
        }
    }
}

void transform_from_node(Platform& p, FarPtr viewer_at) {
    const SceneNode viewer{viewer_at};
    write_long_vector3(p, viewer.field(field::view_position), LongVector3{0, 0, 0});
    write_matrix3(p, viewer.field(field::view_rotation), identity_matrix);
    // The viewer's local_rotation serves directly as the view matrix.
    const FarPtr view_matrix = viewer.field(field::local_rotation);
    const std::int16_t last = viewer.last_child(p);
    for (std::int32_t i = 0; i <= last; ++i) {
        const SceneNode node = viewer.child(p, narrow16(i));
        p.state().current_node = node.at;
        for (std::uint16_t row = 0; row < 3; ++row) {
            transform_vector_kernel(p, node.field(field::local_rotation) + row * Vector3::size,
                                    node.field(field::view_rotation) + row * Vector3::size, view_matrix);
        }
        place_relative(p, node, node.field(field::local_position), viewer.local_position(p), view_matrix);
        const std::int16_t last_child = node.last_child(p);
        for (std::int32_t j = 0; j <= last_child; ++j) {
            walk_children(p, node, node.child(p, narrow16(j)));
        }
    }
}

}  // namespace lumo3d
