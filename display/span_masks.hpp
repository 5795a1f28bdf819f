#pragma once
// Edge masks of a 16-dot group for spans on the display planes, as the words are stored:
// the low byte is the left byte in memory (dots 0..7), bit 7 of each byte its leftmost dot.
//   base_left_mask(s)   dots s..15 set
//   base_right_mask(e)  dots 0..e set

#include <cstdint>

namespace lumo3d {

constexpr std::uint16_t base_left_mask(unsigned s) {
    return s < 8 ? static_cast<std::uint16_t>((0xFFu >> s) | 0xFF00u)
                 : static_cast<std::uint16_t>((0xFFu >> (s - 8)) << 8);
}

constexpr std::uint16_t base_right_mask(unsigned e) {
    return e < 8 ? static_cast<std::uint16_t>((0xFF00u >> (e + 1)) & 0xFFu)
                 : static_cast<std::uint16_t>(0xFFu | ((0xFF00u >> (e - 7)) & 0xFFu) << 8);
}

static_assert(base_left_mask(0) == 0xFFFF && base_left_mask(8) == 0xFF00 && base_left_mask(15) == 0x0100);
static_assert(base_right_mask(0) == 0x0080 && base_right_mask(7) == 0x00FF && base_right_mask(15) == 0xFFFF);

}  // namespace lumo3d
