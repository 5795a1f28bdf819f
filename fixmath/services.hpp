#pragma once
// The fixed-point services of interrupt 7Ah: their block layouts, read field by field.

#include "fixmath/scalar.hpp"
#include "resident/service_table.hpp"

namespace lumo3d::fixmath_services {

// 32: +0 source Vector3, +4 destination Vector3.
inline void normalize_vector(Platform& p, FarPtr block) {
    lumo3d::normalize_vector(p, p.peek_far(block), p.peek_far(block + 4));
}

constexpr void add_to(ServiceTable& table) { table.entries[32] = &normalize_vector; }

}  // namespace lumo3d::fixmath_services
