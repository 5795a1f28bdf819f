#pragma once
// A run of linear addresses of the machine, first to end (exclusive): where a copy of the
// service keeps its own memory, say.

#include <cstdint>

namespace lumo3d::platform {

struct MemoryRange {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
};

}  // namespace lumo3d::platform
