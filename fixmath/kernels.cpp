#include "fixmath/kernels.hpp"

#include "fixmath/fixed_point.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

namespace {

// (a0 M(0,c) + a1 M(1,c) + a2 M(2,c)) >> 10.
std::int32_t column_floor(std::int32_t a0, std::int32_t a1, std::int32_t a2, const Matrix3& m, int c) {
    return divide_1024_flooring(wrapping_dot3(a0, m.at(0, c), a1, m.at(1, c), a2, m.at(2, c)));
}

}  // namespace

Matrix3 matrix_product(const Matrix3& a, const Matrix3& b) {
    Matrix3 r;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            r.m[3 * row + c] = narrow16(column_floor(a.at(row, 0), a.at(row, 1), a.at(row, 2), b, c));
        }
    }
    return r;
}

Vector3 vector_times_matrix(const Vector3& v, const Matrix3& m) {
    return Vector3{narrow16(column_floor(v.x, v.y, v.z, m, 0)), narrow16(column_floor(v.x, v.y, v.z, m, 1)),
                   narrow16(column_floor(v.x, v.y, v.z, m, 2))};
}

LongVector3 long_vector_times_matrix(const LongVector3& v, const Matrix3& m) {
    return LongVector3{column_floor(v.x, v.y, v.z, m, 0), column_floor(v.x, v.y, v.z, m, 1),
                       column_floor(v.x, v.y, v.z, m, 2)};
}

void multiply_matrices_kernel(Platform& p, FarPtr a, FarPtr r, FarPtr b) {
    const Matrix3 first = read_matrix3(p, a);
    const Matrix3 second = read_matrix3(p, b);
    write_matrix3(p, r, matrix_product(first, second));
}

void transform_vector_kernel(Platform& p, FarPtr v, FarPtr out, FarPtr m) {
    const Vector3 vector = read_vector3(p, v);
    const Matrix3 matrix = read_matrix3(p, m);
    write_vector3(p, out, vector_times_matrix(vector, matrix));
}

void transform_long_vector_kernel(Platform& p, FarPtr v, FarPtr out, FarPtr m) {
    const LongVector3 vector = read_long_vector3(p, v);
    const Matrix3 matrix = read_matrix3(p, m);
    write_long_vector3(p, out, long_vector_times_matrix(vector, matrix));
}

void parent_matrix_kernel(Platform& p, FarPtr pair) {
    multiply_matrices_kernel(p, pair, pair + Matrix3::size, p.state().current_parent_matrix);
}

void parent_vector_kernel(Platform& p, FarPtr pair) {
    transform_long_vector_kernel(p, pair, pair + LongVector3::size, p.state().current_parent_matrix);
}

}  // namespace lumo3d
