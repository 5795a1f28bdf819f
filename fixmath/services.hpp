#pragma once
// The fixed-point services of interrupt 7Ah: their block layouts, read field by field.

#include "fixmath/matrix.hpp"
#include "fixmath/rotation.hpp"
#include "fixmath/scalar.hpp"
#include "fixmath/vector_types.hpp"
#include "resident/service_table.hpp"

namespace lumo3d::fixmath_services {

// 2: +0 source Vector3, +4 destination Vector3, +8 +10 +12 angles about X, Y, Z.
inline void rotate_vector_euler(Platform& p, FarPtr block) {
    lumo3d::rotate_vector_euler(p, p.peek_far(block), p.peek_far(block + 4), read_euler_angles(p, block + 8));
}

// 3: as 2, with LongVector3 source and destination.
inline void rotate_long_vector_euler(Platform& p, FarPtr block) {
    lumo3d::rotate_long_vector_euler(p, p.peek_far(block), p.peek_far(block + 4), read_euler_angles(p, block + 8));
}

// 4: +0 source Vector3, +4 destination Vector3, +8 Matrix3.
inline void transform_vector(Platform& p, FarPtr block) {
    lumo3d::transform_vector(p, p.peek_far(block), p.peek_far(block + 4), p.peek_far(block + 8));
}

// 5: as 4, with LongVector3 source and destination.
inline void transform_long_vector(Platform& p, FarPtr block) {
    lumo3d::transform_long_vector(p, p.peek_far(block), p.peek_far(block + 4), p.peek_far(block + 8));
}

// 6: +0 source Vector3, +4 destination Vector3, +8 unit axis Vector3, +12 angle.
inline void rotate_vector_about_axis(Platform& p, FarPtr block) {
    lumo3d::rotate_vector_about_axis(p, p.peek_far(block), p.peek_far(block + 4), p.peek_far(block + 8),
                                     peek_s16(p, block + 12));
}

// 30: +0 source Matrix3, +4 destination Matrix3.
inline void invert_matrix(Platform& p, FarPtr block) {
    lumo3d::invert_matrix(p, p.peek_far(block), p.peek_far(block + 4));
}

// 32: +0 source Vector3, +4 destination Vector3.
inline void normalize_vector(Platform& p, FarPtr block) {
    lumo3d::normalize_vector(p, p.peek_far(block), p.peek_far(block + 4));
}

// 34: +0 source Matrix3, +4 destination Matrix3, +8 mode.
inline void orthonormalize_matrix(Platform& p, FarPtr block) {
    lumo3d::orthonormalize_matrix(p, p.peek_far(block), p.peek_far(block + 4), peek_s16(p, block + 8));
}

// 74: +0 first Vector3, +4 second Vector3, +8 unit axis Vector3, +12 angle.
inline void rotate_vector_pair_about_axis(Platform& p, FarPtr block) {
    lumo3d::rotate_vector_pair_about_axis(p, p.peek_far(block), p.peek_far(block + 4), p.peek_far(block + 8),
                                          peek_s16(p, block + 12));
}

constexpr void add_to(ServiceTableBuilder& table) {
    table.fill(ServiceFunction::rotate_vector_euler, &rotate_vector_euler);
    table.fill(ServiceFunction::rotate_long_vector_euler, &rotate_long_vector_euler);
    table.fill(ServiceFunction::transform_vector, &transform_vector);
    table.fill(ServiceFunction::transform_long_vector, &transform_long_vector);
    table.fill(ServiceFunction::rotate_vector_about_axis, &rotate_vector_about_axis);
    table.fill(ServiceFunction::invert_matrix, &invert_matrix);
    table.fill(ServiceFunction::normalize_vector, &normalize_vector);
    table.fill(ServiceFunction::orthonormalize_matrix, &orthonormalize_matrix);
    table.fill(ServiceFunction::rotate_vector_pair_about_axis, &rotate_vector_pair_about_axis);
}

}  // namespace lumo3d::fixmath_services
