#pragma once
// What one level of a recursive walk over the client's node tree (the hierarchy transform and
// the visibility walk of scene rendering) spends of the caller's stack. The service has no
// stack of its own, so a tree that is too deep, or a cycle, runs the caller's stack out; the
// host reports that as a machine fault naming the cause. Either build stops a walk deeper than
// max_recursion_levels (platform/recursion_limit.hpp) the same way.

#include <cstdint>

namespace lumo3d {

// The deeper of the two walks' levels in LUMO3D.COM, as its stack shows them when it runs
// (tests/resident/dos_program_stack_test.cpp): a level of the visibility walk spends 28
// bytes, one of the hierarchy walk 24 (the compiler passes the first three arguments in
// registers there, so a level keeps little beyond its return address and saved registers).
inline constexpr std::uint16_t node_walk_frame_bytes = 28;

inline constexpr char node_walk_overflow[] = "the node tree is too deep or has a cycle";

}  // namespace lumo3d
