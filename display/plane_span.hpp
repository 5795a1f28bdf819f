#pragma once
// Horizontal spans on the display planes, a 16-dot word at a time, with the graphic charger
// in read-modify-write mode and its tiles loaded: each set bit of a word written to B000h
// puts the tile colour at that dot on all four planes, clear bits leave the dot.
//   first = 2 (left >> 4), last = 2 (right >> 4): the byte offsets of the end groups
//   one group:  left_masks[left & 15] AND right_masks[right & 15]
//   otherwise:  left_masks[left & 15], span_pattern in every whole group, right_masks[right & 15]
// A word's low byte is the group's left eight dots. The span pattern (function 60) is the
// same on every row; the masks are the base masks AND the pattern.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

// left <= right, both within 0..639.
void draw_plane_span(Platform& p, std::int16_t left, std::int16_t right, std::int16_t row);

// Function 60.
void set_span_pattern(Platform& p, std::uint16_t pattern);

}  // namespace lumo3d
