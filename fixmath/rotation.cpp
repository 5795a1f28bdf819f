#include "fixmath/rotation.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/kernels.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

namespace {

struct CosineSine {
    std::int32_t c;
    std::int32_t s;
};

// The table entries for an angle already reduced to 0..359.
CosineSine table_entries(Platform& p, std::int16_t reduced) {
    const ServiceState& state = p.state();
    const std::uint16_t at = static_cast<std::uint16_t>(2 * reduced);
    return CosineSine{peek_s16(p, state.cosine_table + at), peek_s16(p, state.sine_table + at)};
}

// One plane rotation: a := (a c + b s) >> 10, b := (b c - a s) >> 10. About Z the pair is
// (x, y), about X (y, z), about Y (z, x).
void turn(std::int32_t& a, std::int32_t& b, const CosineSine& t) {
    const std::int32_t new_a = divide_1024_flooring(wrapping_add(wrapping_mul(a, t.c), wrapping_mul(b, t.s)));
    const std::int32_t new_b = divide_1024_flooring(wrapping_sub(wrapping_mul(b, t.c), wrapping_mul(a, t.s)));
    a = new_a;
    b = new_b;
}

// p (x) q: the 16-bit product of the axis matrix.
constexpr std::int16_t product16(std::int32_t a, std::int32_t b) {
    return narrow16(divide_1024_flooring(wrapping_mul(a, b)));
}

Matrix3 axis_rotation_matrix(Platform& p, const Vector3& u, std::int16_t angle) {
    const CosineSine t = table_entries(p, reduce_angle(angle));
    const std::int16_t c = narrow16(t.c);
    const std::int16_t s = narrow16(t.s);
    const std::int16_t one_minus_c = sub16(fixed_one, c);

    const std::int16_t xx = product16(u.x, u.x);
    const std::int16_t yy = product16(u.y, u.y);
    const std::int16_t zz = product16(u.z, u.z);
    const std::int16_t xy = product16(u.x, u.y);
    const std::int16_t xz = product16(u.x, u.z);
    const std::int16_t yz = product16(u.y, u.z);
    const std::int16_t xs = product16(u.x, s);
    const std::int16_t ys = product16(u.y, s);
    const std::int16_t zs = product16(u.z, s);
    const std::int16_t xyt = product16(xy, one_minus_c);
    const std::int16_t xzt = product16(xz, one_minus_c);
    const std::int16_t yzt = product16(yz, one_minus_c);
    const std::int16_t d0 = add16(xx, product16(sub16(fixed_one, xx), c));
    const std::int16_t d1 = add16(yy, product16(sub16(fixed_one, yy), c));
    const std::int16_t d2 = add16(zz, product16(sub16(fixed_one, zz), c));

    return Matrix3{{d0, sub16(xyt, zs), add16(xzt, ys),  //
                    add16(xyt, zs), d1, sub16(yzt, xs),  //
                    sub16(xzt, ys), add16(yzt, xs), d2}};
}

LongVector3 widen(const Vector3& v) {
    return LongVector3{v.x, v.y, v.z};
}
Vector3 narrow(const LongVector3& v) {
    return Vector3{narrow16(v.x), narrow16(v.y), narrow16(v.z)};
}

}  // namespace

std::int16_t reduce_angle(std::int16_t angle) {
    std::int32_t r = remainder_truncating(angle, 360);
    if (r < 0) {
        r += 360;
    }
    return narrow16(r);
}

bool has_angle_tables(Platform& p) {
    const ServiceState& state = p.state();
    return !state.sine_table.is_null() && !state.cosine_table.is_null();
}

LongVector3 rotated_euler(Platform& p, const LongVector3& v, const EulerAngles& angles) {
    LongVector3 r = v;
    if (const std::int16_t a = reduce_angle(angles.about_y); a != 0) {
        turn(r.z, r.x, table_entries(p, a));
    }
    if (const std::int16_t a = reduce_angle(angles.about_x); a != 0) {
        turn(r.y, r.z, table_entries(p, a));
    }
    if (const std::int16_t a = reduce_angle(angles.about_z); a != 0) {
        turn(r.x, r.y, table_entries(p, a));
    }
    return r;
}

void rotate_vector_euler(Platform& p, FarPtr source, FarPtr destination, const EulerAngles& angles) {
    if (!has_angle_tables(p)) {
        return;
    }
    write_vector3(p, destination, narrow(rotated_euler(p, widen(read_vector3(p, source)), angles)));
}

void rotate_long_vector_euler(Platform& p, FarPtr source, FarPtr destination, const EulerAngles& angles) {
    if (!has_angle_tables(p)) {
        return;
    }
    write_long_vector3(p, destination, rotated_euler(p, read_long_vector3(p, source), angles));
}

void rotate_vector_about_axis(Platform& p, FarPtr source, FarPtr destination, FarPtr axis, std::int16_t angle) {
    if (!has_angle_tables(p)) {
        return;
    }
    const Matrix3 r = axis_rotation_matrix(p, read_vector3(p, axis), angle);
    write_vector3(p, destination, vector_times_matrix(read_vector3(p, source), r));
}

void rotate_vector_pair_about_axis(Platform& p, FarPtr first, FarPtr second, FarPtr axis, std::int16_t angle) {
    if (!has_angle_tables(p)) {
        return;
    }
    const Matrix3 r = axis_rotation_matrix(p, read_vector3(p, axis), angle);
    write_vector3(p, first, vector_times_matrix(read_vector3(p, first), r));
    write_vector3(p, second, vector_times_matrix(read_vector3(p, second), r));
}

}  // namespace lumo3d
