#pragma once
// The scene services of interrupt 7Ah: their block layouts, read field by field.

#include "resident/service_table.hpp"
#include "scene/hooks.hpp"

namespace lumo3d::scene_services {

// 7: +0 32-bit selector.
inline void set_polygon_filler(Platform& p, FarPtr block) { lumo3d::set_polygon_filler(p, p.peek32(block)); }

constexpr void add_to(ServiceTable& table) { table.entries[7] = &set_polygon_filler; }

}  // namespace lumo3d::scene_services
