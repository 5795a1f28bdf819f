#pragma once
// What one level of a recursive walk over the client's node tree (the hierarchy transform and
// the visibility walk of scene rendering) spends of the caller's stack. The service has no
// stack of its own, so a tree that is too deep, or a cycle, runs the caller's stack out; the
// host reports that as a machine fault naming the cause. Either build stops a walk deeper than
// max_recursion_levels (platform/recursion_limit.hpp) the same way.

#include <cstdint>

namespace lumo3d {

// The deeper of the two walks' levels in LUMO3D.COM, as its stack shows them when it runs
// (tests/resident/dos_program_stack_test.cpp): a level of either walk spends 24 bytes (the
// return address, three saved registers and two locals; the compiler passes the first three
// arguments in registers).
inline constexpr std::uint16_t node_walk_frame_bytes = 24;

inline constexpr char node_walk_overflow[] = "the node tree is too deep or has a cycle";

}  // namespace lumo3d
