#pragma once
// The deepest recursion of one service call in either build: LUMO3D.COM's own stack holds this
// many levels of the node walks beside what a call needs otherwise, and the host build stops at
// the same depth, so that a node tree one level deeper faults under both.

#include <cstdint>

namespace lumo3d {

inline constexpr std::uint16_t max_recursion_levels = 100;

}  // namespace lumo3d
