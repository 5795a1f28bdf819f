#pragma once
// Comparing a 320 x 200 frame with what it should hold. On a mismatch the message draws the
// part of the frame that differs: '#' a pixel set as expected, '.' one left clear as expected,
// '+' a pixel missing, '-' an extra pixel, '*' a pixel set to the wrong value.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

namespace lumo3d::testing {

inline constexpr int frame_width = 320;
inline constexpr int frame_height = 200;

using Frame = std::vector<std::uint8_t>;  // 64,000 bytes, rows from the top

// Pixels `first` .. `last` of `row`, both included.
struct RowSpan {
    int row, first, last;
};

Frame blank_frame(std::uint8_t background = 0);
// `background` with `colour` in every span.
Frame frame_with_spans(std::span<const RowSpan> spans, std::uint8_t colour, std::uint8_t background = 0);

// Pixels equal to `background` count as clear.
::testing::AssertionResult frames_match(const Frame& expected, const Frame& actual, std::uint8_t background = 0);

}  // namespace lumo3d::testing
