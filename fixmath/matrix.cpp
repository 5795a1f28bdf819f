#include "fixmath/matrix.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/scalar.hpp"

namespace lumo3d {

namespace {

// Sum over k of v.k M(k, c), in 32 bits.
std::int32_t column_dot(std::int32_t x, std::int32_t y, std::int32_t z, const Matrix3& m, int c) {
    return wrapping_dot3(x, m.at(0, c), y, m.at(1, c), z, m.at(2, c));
}

// a b - c d, each product and the difference in 32 bits.
constexpr std::int32_t cross_term(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    return wrapping_sub(wrapping_mul(a, b), wrapping_mul(c, d));
}

// a x b at 4096 per unit, each component divided by 4096 toward zero and narrowed.
Vector3 cross_4096(const Vector3& a, const Vector3& b) {
    constexpr std::int32_t unit = 4096;
    return Vector3{narrow16(divide_truncating(cross_term(a.y, b.z, a.z, b.y), unit)),
                   narrow16(divide_truncating(cross_term(a.z, b.x, a.x, b.z), unit)),
                   narrow16(divide_truncating(cross_term(a.x, b.y, a.y, b.x), unit))};
}

Vector3 row_of(const Matrix3& m, int r) {
    return Vector3{m.at(r, 0), m.at(r, 1), m.at(r, 2)};
}

}  // namespace

void transform_vector(Platform& p, FarPtr source, FarPtr destination, FarPtr matrix) {
    const Vector3 v = read_vector3(p, source);
    const Matrix3 m = read_matrix3(p, matrix);
    Vector3 result;
    result.x = narrow16(divide_1024_truncating(column_dot(v.x, v.y, v.z, m, 0)));
    result.y = narrow16(divide_1024_truncating(column_dot(v.x, v.y, v.z, m, 1)));
    result.z = narrow16(divide_1024_truncating(column_dot(v.x, v.y, v.z, m, 2)));
    write_vector3(p, destination, result);
}

void transform_long_vector(Platform& p, FarPtr source, FarPtr destination, FarPtr matrix) {
    const LongVector3 v = read_long_vector3(p, source);
    const Matrix3 m = read_matrix3(p, matrix);
    LongVector3 result;
    result.x = divide_1024_truncating(column_dot(v.x, v.y, v.z, m, 0));
    result.y = divide_1024_truncating(column_dot(v.x, v.y, v.z, m, 1));
    result.z = divide_1024_truncating(column_dot(v.x, v.y, v.z, m, 2));
    write_long_vector3(p, destination, result);
}

void invert_matrix(Platform& p, FarPtr source, FarPtr destination) {
    const Matrix3 source_matrix = read_matrix3(p, source);
    const std::int16_t* m = source_matrix.m;
    const auto triple = [](std::int32_t a, std::int32_t b, std::int32_t c) {
        return wrapping_mul(wrapping_mul(a, b), c);
    };

    // The determinant times 2^30, then in units of 1/1024.
    std::int32_t scaled = triple(m[0], m[4], m[8]);
    scaled = wrapping_add(scaled, triple(m[1], m[5], m[6]));
    scaled = wrapping_add(scaled, triple(m[2], m[3], m[7]));
    scaled = wrapping_sub(scaled, triple(m[2], m[4], m[6]));
    scaled = wrapping_sub(scaled, triple(m[1], m[3], m[8]));
    scaled = wrapping_sub(scaled, triple(m[0], m[5], m[7]));
    const std::int32_t determinant = divide_truncating(scaled, 0x100000);

    const std::int32_t cofactors[9] = {
        cross_term(m[4], m[8], m[5], m[7]), wrapping_neg(cross_term(m[1], m[8], m[2], m[7])),
        cross_term(m[1], m[5], m[2], m[4]), wrapping_neg(cross_term(m[3], m[8], m[5], m[6])),
        cross_term(m[0], m[8], m[2], m[6]), wrapping_neg(cross_term(m[0], m[5], m[2], m[3])),
        cross_term(m[3], m[7], m[4], m[6]), wrapping_neg(cross_term(m[0], m[7], m[1], m[6])),
        cross_term(m[0], m[4], m[1], m[3]),
    };
    Matrix3 inverse;
    for (int i = 0; i < 9; ++i) {
        // A singular matrix (determinant 0 here) raises the divide error.
        inverse.m[i] = narrow16(p.idiv32(cofactors[i], determinant));
    }
    write_matrix3(p, destination, inverse);
}

void orthonormalize_matrix(Platform& p, FarPtr source, FarPtr destination, std::int16_t mode) {
    const Matrix3 input = read_matrix3(p, source);
    Matrix3 scaled;
    for (int i = 0; i < 9; ++i) {
        scaled.m[i] = narrow16(shift_left(input.m[i], 2));  // 4096 per unit, in 16 bits
    }
    Vector3 rows[3] = {row_of(scaled, 0), row_of(scaled, 1), row_of(scaled, 2)};

    if (mode >= 0 && mode <= 2) {
        // Kept row k; the other normalised row is the one before it, (k + 2) mod 3, and the
        // row after it, (k + 1) mod 3, is rebuilt first. A zero row raises the divide error.
        const int kept = mode;
        const int after = (kept + 1) % 3;
        const int before = (kept + 2) % 3;
        rows[kept] = normalized_4096(p, rows[kept]);
        rows[before] = normalized_4096(p, rows[before]);
        rows[after] = cross_4096(rows[before], rows[kept]);
        rows[before] = cross_4096(rows[kept], rows[after]);
    }

    Matrix3 result;
    for (int r = 0; r < 3; ++r) {
        result.m[3 * r + 0] = narrow16(divide_truncating(rows[r].x, 4));
        result.m[3 * r + 1] = narrow16(divide_truncating(rows[r].y, 4));
        result.m[3 * r + 2] = narrow16(divide_truncating(rows[r].z, 4));
    }
    write_matrix3(p, destination, result);
}

}  // namespace lumo3d
