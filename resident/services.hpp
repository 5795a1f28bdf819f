#pragma once
// The dispatcher's own service: function 13.

#include "resident/service_table.hpp"
#include "resident/set_environment.hpp"

namespace lumo3d::resident_services {

// 13: +0 ServiceEnvironment.
inline void set_environment(Platform& p, FarPtr block) {
    lumo3d::set_environment(p, p.peek_far(block));
}

constexpr void add_to(ServiceTableBuilder& table) {
    table.fill(ServiceFunction::set_environment, &set_environment);
}

}  // namespace lumo3d::resident_services
