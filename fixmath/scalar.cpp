#include "fixmath/scalar.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/vector_types.hpp"

namespace lumo3d {

namespace {

constexpr std::int32_t absolute(std::int32_t v) {
    return v < 0 ? wrapping_neg(v) : v;
}

// The sum of squares of the sign-extended components, unsigned: at most 3 * 2^30.
constexpr std::uint32_t sum_of_squares(const Vector3& v) {
    return static_cast<std::uint32_t>(v.x * v.x) + static_cast<std::uint32_t>(v.y * v.y) +
           static_cast<std::uint32_t>(v.z * v.z);
}

Vector3 normalized(Platform& p, const Vector3& v, int unit_shift) {
    const std::int32_t length = static_cast<std::int32_t>(integer_sqrt(sum_of_squares(v)));
    return Vector3{narrow16(p.idiv32(shift_left(v.x, unit_shift), length)),
                   narrow16(p.idiv32(shift_left(v.y, unit_shift), length)),
                   narrow16(p.idiv32(shift_left(v.z, unit_shift), length))};
}

void normalize_to(Platform& p, FarPtr source, FarPtr destination, int unit_shift) {
    write_vector3(p, destination, normalized(p, read_vector3(p, source), unit_shift));
}

}  // namespace

std::uint32_t integer_sqrt(std::uint32_t n) {
    if (n == 0) {
        return 0;
    }
    // A starting value that is never below the root: double a and halve b until they meet.
    std::uint32_t a = 1;
    std::uint32_t b = n;
    while (a < b) {
        a <<= 1;
        b >>= 1;
    }
    // Newton steps while they decrease. The divisor is never 0: x starts at 1 or more and
    // (n / x + x) / 2 is at least 1 for n >= 1.
    std::uint32_t x = a;
    std::uint32_t previous;
    do {
        previous = x;
        x = (n / previous + previous) >> 1;
    } while (x < previous);
    return previous;
}

std::int32_t vector_length(std::int32_t x, std::int32_t y, std::int32_t z) {
    x = absolute(x);
    y = absolute(y);
    z = absolute(z);
    int shift = 0;
    while (x >= 0x4000 || y >= 0x4000 || z >= 0x4000) {
        x = shift_right_flooring(x, 1);
        y = shift_right_flooring(y, 1);
        z = shift_right_flooring(z, 1);
        ++shift;
    }
    const std::int32_t s = wrapping_add(wrapping_add(wrapping_mul(x, x), wrapping_mul(y, y)), wrapping_mul(z, z));
    return shift_left(static_cast<std::int32_t>(integer_sqrt(static_cast<std::uint32_t>(s))), shift);
}

void normalize_vector(Platform& p, FarPtr source, FarPtr destination) {
    normalize_to(p, source, destination, 10);
}

void normalize_vector_4096(Platform& p, FarPtr source, FarPtr destination) {
    normalize_to(p, source, destination, 12);
}

Vector3 normalized_4096(Platform& p, const Vector3& v) {
    return normalized(p, v, 12);
}

}  // namespace lumo3d
