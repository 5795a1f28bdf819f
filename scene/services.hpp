#pragma once
// The scene services of interrupt 7Ah: their block layouts, read field by field.

#include "fixmath/rotation.hpp"
#include "fixmath/vector_types.hpp"
#include "resident/service_table.hpp"
#include "scene/hierarchy.hpp"
#include "scene/hooks.hpp"
#include "scene/outline_drawer.hpp"
#include "scene/parameters.hpp"
#include "scene/render.hpp"

namespace lumo3d::scene_services {

// 0: +0 Scene.
inline void render_scene(Platform& p, FarPtr block) {
    lumo3d::render_scene(p, p.peek_far(block));
}

// 7: +0 32-bit selector: 0, 1 or the far address of a client routine.
inline void set_polygon_filler(Platform& p, FarPtr block) {
    lumo3d::set_polygon_filler(p, p.peek32(block));
}

// 8: +0 Vector3.
inline void set_reference_direction(Platform& p, FarPtr block) {
    lumo3d::set_reference_direction(p, p.peek_far(block));
}

// 9: +0 int16 near distance, +2 int32 far distance (a value, not a far pointer).
inline void set_depth_limits(Platform& p, FarPtr block) {
    lumo3d::set_depth_limits(p, peek_s16(p, block), peek_s32(p, block + 2));
}

// 10: +0 int16 drawing mode.
inline void set_drawing_mode(Platform& p, FarPtr block) {
    lumo3d::set_drawing_mode(p, peek_s16(p, block));
}

// 11: +0 result Vector3, +4 +6 +8 angles about X, Y, Z.
inline void make_direction(Platform& p, FarPtr block) {
    lumo3d::make_direction(p, p.peek_far(block), read_euler_angles(p, block + 4));
}

// 12: +0 result Matrix3, +4 +6 +8 angles about X, Y, Z.
inline void make_rotation_matrix(Platform& p, FarPtr block) {
    lumo3d::make_rotation_matrix(p, p.peek_far(block), read_euler_angles(p, block + 4));
}

// 35: +0 int16 projection scale, +2 int16 depth offset.
inline void set_projection(Platform& p, FarPtr block) {
    lumo3d::set_projection(p, peek_s16(p, block), peek_s16(p, block + 2));
}

// 36: +0 OutlineList, or null or FFFFFFFFh for none.
inline void set_outline_list(Platform& p, FarPtr block) {
    lumo3d::set_outline_list(p, p.peek_far(block));
}

// 50: +0 Scene.
inline void transform_scene_camera(Platform& p, FarPtr block) {
    lumo3d::transform_scene_camera(p, p.peek_far(block));
}

// 51: +0 SceneNode taken as the viewer.
inline void transform_from_node(Platform& p, FarPtr block) {
    lumo3d::transform_from_node(p, p.peek_far(block));
}

// 52: +0 Scene.
inline void transform_scene_two_stage(Platform& p, FarPtr block) {
    lumo3d::transform_scene_two_stage(p, p.peek_far(block));
}

// 70: +0 Model.
inline void draw_model(Platform& p, FarPtr block) {
    lumo3d::draw_model(p, p.peek_far(block));
}

// 71: +0 SceneNode.
inline void draw_node(Platform& p, FarPtr block) {
    lumo3d::draw_node(p, p.peek_far(block));
}

constexpr void add_to(ServiceTableBuilder& table) {
    table.fill(ServiceFunction::render_scene, &render_scene);
    table.fill(ServiceFunction::set_polygon_filler, &set_polygon_filler);
    table.fill(ServiceFunction::set_reference_direction, &set_reference_direction);
    table.fill(ServiceFunction::set_depth_limits, &set_depth_limits);
    table.fill(ServiceFunction::set_drawing_mode, &set_drawing_mode);
    table.fill(ServiceFunction::make_direction, &make_direction);
    table.fill(ServiceFunction::make_rotation_matrix, &make_rotation_matrix);
    table.fill(ServiceFunction::set_projection, &set_projection);
    table.fill(ServiceFunction::set_outline_list, &set_outline_list);
    table.fill(ServiceFunction::transform_scene_camera, &transform_scene_camera);
    table.fill(ServiceFunction::transform_from_node, &transform_from_node);
    table.fill(ServiceFunction::transform_scene_two_stage, &transform_scene_two_stage);
    table.fill(ServiceFunction::draw_model, &draw_model);
    table.fill(ServiceFunction::draw_node, &draw_node);
}

}  // namespace lumo3d::scene_services
