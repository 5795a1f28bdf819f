#pragma once
// The vector and matrix records the service reads and writes in client memory, the angles of a
// rotation, and their typed accessors. Vector3: three int16 (6 bytes). LongVector3: three int32
// (12 bytes).
// Matrix3: nine int16, row-major, element (r, c) at word 3r + c (18 bytes); 1.0 = 1024.
// EulerAngles: three int16 angles in degrees, about X, Y and Z.
// Vectors are row vectors on the left: (v x M).c = v.x M(0,c) + v.y M(1,c) + v.z M(2,c).

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

struct Vector3 {
    std::int16_t x = 0, y = 0, z = 0;
    static constexpr std::uint16_t size = 6;
    constexpr bool operator==(const Vector3&) const = default;
};

struct LongVector3 {
    std::int32_t x = 0, y = 0, z = 0;
    static constexpr std::uint16_t size = 12;
    constexpr bool operator==(const LongVector3&) const = default;
};

struct Matrix3 {
    std::int16_t m[9] = {};
    static constexpr std::uint16_t size = 18;
    constexpr std::int16_t at(int row, int column) const { return m[3 * row + column]; }
    constexpr bool operator==(const Matrix3&) const = default;
};

inline constexpr Matrix3 identity_matrix{{1024, 0, 0, 0, 1024, 0, 0, 0, 1024}};

inline std::int16_t peek_s16(Platform& p, FarPtr at) {
    return static_cast<std::int16_t>(p.peek16(at));
}
inline std::int32_t peek_s32(Platform& p, FarPtr at) {
    return static_cast<std::int32_t>(p.peek32(at));
}
inline void poke_s16(Platform& p, FarPtr at, std::int16_t v) {
    p.poke16(at, static_cast<std::uint16_t>(v));
}
inline void poke_s32(Platform& p, FarPtr at, std::int32_t v) {
    p.poke32(at, static_cast<std::uint32_t>(v));
}

inline Vector3 read_vector3(Platform& p, FarPtr at) {
    return Vector3{peek_s16(p, at), peek_s16(p, at + 2), peek_s16(p, at + 4)};
}
inline void write_vector3(Platform& p, FarPtr at, const Vector3& v) {
    poke_s16(p, at, v.x);
    poke_s16(p, at + 2, v.y);
    poke_s16(p, at + 4, v.z);
}
inline LongVector3 read_long_vector3(Platform& p, FarPtr at) {
    return LongVector3{peek_s32(p, at), peek_s32(p, at + 4), peek_s32(p, at + 8)};
}
inline void write_long_vector3(Platform& p, FarPtr at, const LongVector3& v) {
    poke_s32(p, at, v.x);
    poke_s32(p, at + 4, v.y);
    poke_s32(p, at + 8, v.z);
}
inline Matrix3 read_matrix3(Platform& p, FarPtr at) {
    Matrix3 m;
    for (std::uint16_t i = 0; i < 9; ++i) {
        m.m[i] = peek_s16(p, at + 2u * i);
    }
    return m;
}
inline void write_matrix3(Platform& p, FarPtr at, const Matrix3& m) {
    for (std::uint16_t i = 0; i < 9; ++i) {
        poke_s16(p, at + 2u * i, m.m[i]);
    }
}

struct EulerAngles {
    std::int16_t about_x = 0;
    std::int16_t about_y = 0;
    std::int16_t about_z = 0;
};

// Three int16 angles in a row, X, Y, Z, as the service blocks hold them.
inline EulerAngles read_euler_angles(Platform& p, FarPtr at) {
    return EulerAngles{peek_s16(p, at), peek_s16(p, at + 2), peek_s16(p, at + 4)};
}

}  // namespace lumo3d
