#pragma once
// The function table of interrupt 7Ah: 103 entries, numbers 0 to 102 (resident/service_functions.hpp
// names them). Each implemented entry reads its function's fields from the caller's ServiceBlock
// and calls the operation with them, lowest offset first; the other entries are empty and the
// call returns at once. Every subsystem fills its own entries (its services.hpp); this table
// only composes them.

#include <cstdint>

#include "platform/platform.hpp"
#include "resident/service_functions.hpp"

namespace lumo3d {

using ServiceOperation = void (*)(Platform& p, FarPtr block);

struct ServiceTable {
    ServiceOperation entries[last_service_function + 1] = {};
};

// The table while the subsystems fill it, at compile time. An entry filled a second time is
// remembered, and service_table.cpp refuses to build such a table: two operations under one
// number would leave the first silently unreachable.
struct ServiceTableBuilder {
    ServiceTable table;
    bool entry_filled_twice = false;

    constexpr void fill(ServiceFunction function, ServiceOperation operation) {
        ServiceOperation& entry = table.entries[function_number(function)];
        entry_filled_twice = entry_filled_twice || entry != nullptr;
        entry = operation;
    }
};

extern const ServiceTable service_table;

// Steps 6 and 7 of a service call: the unsigned range check and the indexed call.
inline void dispatch_service_call(Platform& p, std::uint16_t function, FarPtr block) {
    if (function > last_service_function) {
        return;
    }
    if (const ServiceOperation operation = service_table.entries[function]) {
        operation(p, block);
    }
}

}  // namespace lumo3d
