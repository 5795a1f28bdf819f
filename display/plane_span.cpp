#include "display/plane_span.hpp"

#include "display/display_ports.hpp"
#include "display/plane_coordinates.hpp"
#include "display/span_masks.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

void draw_plane_span(Platform& p, std::int16_t left, std::int16_t right, std::int16_t row) {
    const PlaneDrawingState& plane = p.state().plane;
    const std::int16_t first = narrow16(2 * (left >> 4));
    const std::int16_t last = narrow16(2 * (right >> 4));
    const FarPtr row_start = FarPtr::at(plane_segment::plane1, plane_offset(row, 0));
    const std::uint16_t left_mask = plane.left_masks[left & 15];
    const std::uint16_t right_mask = plane.right_masks[right & 15];
    if (first == last) {
        p.poke16(row_start + static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(left_mask & right_mask));
        return;
    }
    p.poke16(row_start + static_cast<std::uint16_t>(first), left_mask);
    for (std::int16_t group = narrow16(first + 2); group < last; group = narrow16(group + 2)) {
        p.poke16(row_start + static_cast<std::uint16_t>(group), plane.span_pattern);
    }
    p.poke16(row_start + static_cast<std::uint16_t>(last), right_mask);
}

void set_span_pattern(Platform& p, std::uint16_t pattern) {
    PlaneDrawingState& plane = p.state().plane;
    plane.span_pattern = pattern;
    for (unsigned s = 0; s < 16; ++s) {
        plane.left_masks[s] = static_cast<std::uint16_t>(base_left_mask(s) & pattern);
        plane.right_masks[s] = static_cast<std::uint16_t>(base_right_mask(s) & pattern);
    }
}

}  // namespace lumo3d
