#include "tests/support/frame_diff.hpp"

#include <algorithm>
#include <sstream>

namespace lumo3d::testing {

Frame blank_frame(std::uint8_t background) {
    return Frame(frame_width * frame_height, background);
}

Frame frame_with_spans(std::span<const RowSpan> spans, std::uint8_t colour, std::uint8_t background) {
    Frame f = blank_frame(background);
    for (const RowSpan& s : spans) {
        for (int x = s.first; x <= s.last; ++x) {
            f[static_cast<std::size_t>(s.row * frame_width + x)] = colour;
        }
    }
    return f;
}

::testing::AssertionResult frames_match(const Frame& expected, const Frame& actual, std::uint8_t background) {
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure() << "frame sizes differ: " << expected.size() << " and " << actual.size();
    }
    int mismatches = 0;
    int left = frame_width, right = -1, top = frame_height, bottom = -1;
    for (int y = 0; y < frame_height; ++y) {
        for (int x = 0; x < frame_width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * frame_width + x);
            const bool differs = expected[i] != actual[i];
            mismatches += differs ? 1 : 0;
            if (differs || expected[i] != background || actual[i] != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (mismatches == 0) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream text;
    text << mismatches << " pixels differ ('+' missing, '-' extra, '*' wrong value); columns " << left << ".." << right
         << ":\n";
    for (int y = top; y <= bottom; ++y) {
        text << (y < 100 ? (y < 10 ? "  " : " ") : "") << y << ' ';
        for (int x = left; x <= right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * frame_width + x);
            const bool want = expected[i] != background;
            const bool got = actual[i] != background;
            text << (want && got ? (expected[i] == actual[i] ? '#' : '*') : want ? '+' : got ? '-' : '.');
        }
        text << '\n';
    }
    return ::testing::AssertionFailure() << text.str();
}

}  // namespace lumo3d::testing
