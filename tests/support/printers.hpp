/*
 * Stream operators that write vectors and matrices as decimal tuples and far pointers as
 * hexadecimal; they are found by argument-dependent lookup, so each belongs in its type's
 * namespace.
 */
#pragma once
// How test failures show the service's records and addresses.

#include <cstdio>
#include <ostream>

#include "fixmath/vector_types.hpp"
#include "pc98/address.hpp"

namespace lumo3d {

inline std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline std::ostream& operator<<(std::ostream& os, const LongVector3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline std::ostream& operator<<(std::ostream& os, const Matrix3& m) {
    os << "rows";
    for (int r = 0; r < 3; ++r) {
        os << " (" << m.at(r, 0) << ", " << m.at(r, 1) << ", " << m.at(r, 2) << ")";
    }
    return os;
}

namespace pc98 {

inline std::ostream& operator<<(std::ostream& os, const FarPtr& p) {
    char text[16];
    // Formatting into a buffer leaves the stream's base and fill unchanged; segment 2000h, offset
    // 0 gives 2000:0000, nine characters plus the terminator.
    std::snprintf(text, sizeof text, "%04X:%04X", p.segment, p.offset);
    return os << text;
}

}  // namespace pc98
}  // namespace lumo3d
