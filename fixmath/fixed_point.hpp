#pragma once
// Fixed-point arithmetic of the service: 1.0 = 1024 for vector components, matrix elements,
// sines and cosines. Every operation whose rounding or width matters has a name here, so the
// reader sees at each use which one applies:
//   divide_1024_truncating  signed division by 1024, toward zero   (-1023 -> 0)
//   divide_1024_flooring    arithmetic shift right by 10, floors   (-1023 -> -1)
//   narrow16                keep the low 16 bits of a 32-bit value, as a signed word
//   wrapping_add/sub/mul    signed 32-bit arithmetic that wraps silently on overflow
//   saturate16              a wider value held to the int16 range
//   divide_wide_truncating  a 64-bit dividend by a 32-bit divisor, toward zero, for the few
//                           places that widen 16-bit arithmetic past 32 bits
//   wrapping_dot3           a three-term dot product, products and sum wrapping at 32 bits
//   divide_truncating       division by a constant, toward zero; remainder_truncating keeps
//                           the sign of the dividend
// Divisions by a variable go through the platform (idiv32), which raises the divide error.

#include <cstdint>

namespace lumo3d {

constexpr std::int32_t fixed_one = 1024;

constexpr std::int16_t narrow16(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}
constexpr std::int16_t narrow16(std::uint32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}
constexpr std::uint16_t narrow16_unsigned(std::int32_t v) {
    return static_cast<std::uint16_t>(v);
}
constexpr std::int8_t narrow8(std::int32_t v) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(v));
}

constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_neg(std::int32_t a) {
    return wrapping_sub(0, a);
}

// 16-bit sums and differences that wrap, as the 16-bit registers compute them.
constexpr std::int16_t add16(std::int32_t a, std::int32_t b) {
    return narrow16(wrapping_add(a, b));
}
constexpr std::int16_t sub16(std::int32_t a, std::int32_t b) {
    return narrow16(wrapping_sub(a, b));
}

// Arithmetic right shift: rounds toward minus infinity.
constexpr std::int32_t shift_right_flooring(std::int32_t v, int bits) {
    return v >> bits;
}
// Left shift in 32 bits, wrapping like the processor's SHL.
constexpr std::int32_t shift_left(std::int32_t v, int bits) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << bits);
}

// Division by a constant other than 0 and -1 can neither fault nor overflow.
constexpr std::int32_t divide_truncating(std::int32_t v, std::int32_t constant_divisor) {
    return v / constant_divisor;
}

// A value held to -32768 .. 32767.
constexpr std::int16_t saturate16(std::int64_t v) {
    return v > 32767 ? std::int16_t{32767} : v < -32768 ? std::int16_t{-32768} : static_cast<std::int16_t>(v);
}

// Signed 64-bit by 32-bit division truncating toward zero, by shifts and subtractions: the
// 16-bit build has no 64-bit divide routine, and only out-of-range coordinates come here. The
// caller guarantees a divisor other than 0.
constexpr std::int64_t divide_wide_truncating(std::int64_t dividend, std::int32_t divisor) {
    const bool negative = (dividend < 0) != (divisor < 0);
    const std::uint64_t n =
        dividend < 0 ? 0u - static_cast<std::uint64_t>(dividend) : static_cast<std::uint64_t>(dividend);
    const std::uint64_t d = divisor < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(divisor))
                                        : static_cast<std::uint64_t>(divisor);
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    for (int bit = 63; bit >= 0; --bit) {
        remainder = remainder << 1 | ((n >> bit) & 1u);
        if (remainder >= d) {
            remainder -= d;
            quotient |= std::uint64_t{1} << bit;
        }
    }
    return negative ? static_cast<std::int64_t>(0u - quotient) : static_cast<std::int64_t>(quotient);
}

static_assert(divide_wide_truncating(-7, 2) == -3 && divide_wide_truncating(7, -2) == -3);
static_assert(divide_wide_truncating(std::int64_t{33000} << 16, 1) == std::int64_t{33000} << 16);
static_assert(divide_wide_truncating(-(std::int64_t{5} << 40), 3) == -1832519379626);

constexpr std::int32_t remainder_truncating(std::int32_t v, std::int32_t constant_divisor) {
    return v % constant_divisor;
}

// a0 b0 + a1 b1 + a2 b2: each product and the sum kept to 32 bits.
constexpr std::int32_t wrapping_dot3(std::int32_t a0, std::int32_t b0, std::int32_t a1, std::int32_t b1,
                                     std::int32_t a2, std::int32_t b2) {
    return wrapping_add(wrapping_add(wrapping_mul(a0, b0), wrapping_mul(a1, b1)), wrapping_mul(a2, b2));
}

constexpr std::int32_t divide_1024_truncating(std::int32_t v) {
    return divide_truncating(v, fixed_one);
}
constexpr std::int32_t divide_1024_flooring(std::int32_t v) {
    return shift_right_flooring(v, 10);
}

}  // namespace lumo3d
