#include "scene/parameters.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/rotation.hpp"
#include "fixmath/vector_types.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

namespace {

Vector3 turned_axis(Platform& p, const LongVector3& axis, const EulerAngles& angles) {
    const LongVector3 r = rotated_euler(p, axis, angles);
    return Vector3{narrow16(r.x), narrow16(r.y), narrow16(r.z)};
}

}  // namespace

void set_reference_direction(Platform& p, FarPtr direction) {
    p.state().reference_direction = read_vector3(p, direction);
}

void set_depth_limits(Platform& p, std::int16_t near_distance, std::int32_t far_distance) {
    ServiceState& s = p.state();
    if (near_distance < 0) {
        near_distance = 0;
    }
    s.near_distance = near_distance;
    if (s.near_distance > far_distance) {
        far_distance = wrapping_add(s.near_distance, 1);
    }
    s.far_distance = far_distance;
}

void make_direction(Platform& p, FarPtr result, const EulerAngles& angles) {
    if (!has_angle_tables(p)) {
        return;  // no tables before function 13
    }
    write_vector3(p, result, turned_axis(p, LongVector3{0, 0, fixed_one}, angles));
}

void make_rotation_matrix(Platform& p, FarPtr result, const EulerAngles& angles) {
    if (!has_angle_tables(p)) {
        return;  // no tables before function 13
    }
    write_vector3(p, result, turned_axis(p, LongVector3{fixed_one, 0, 0}, angles));
    write_vector3(p, result + Vector3::size, turned_axis(p, LongVector3{0, fixed_one, 0}, angles));
    write_vector3(p, result + 2 * Vector3::size, turned_axis(p, LongVector3{0, 0, fixed_one}, angles));
}

void set_projection(Platform& p, std::int16_t projection_scale, std::int16_t depth_offset) {
    ServiceState& s = p.state();
    s.projection_scale = projection_scale;
    s.depth_offset = depth_offset;
}

}  // namespace lumo3d
