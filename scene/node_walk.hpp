#pragma once
// What one level of a recursive walk over the client's node tree (the hierarchy transform and
// the visibility walk of scene rendering) spends of the caller's stack. The service has no
// stack of its own, so a tree that is too deep, or a cycle, runs the caller's stack out; the
// host reports that as a machine fault naming the cause, and its own recursion stays bounded
// by the machine stack (at most 64 KB / node_walk_frame_bytes levels).

#include <cstdint>

namespace lumo3d {

// One level in the 16-bit build: two far pointers of arguments (8 bytes), the far return
// address and the saved frame pointer (8), three saved registers (12) and the loop index
// with its bound (4).
inline constexpr std::uint16_t node_walk_frame_bytes = 32;

inline constexpr char node_walk_overflow[] = "the node tree is too deep or has a cycle";

}  // namespace lumo3d
