#pragma once
// From drawing coordinates (relative to the clip window's centre, 640 x 400 units, y up) to
// the display planes' dots and rows, all in 16-bit arithmetic:
//   X   = x - rel_min_x + window_left
//   row = (window_bottom - (y - rel_min_y)) >> 1, an arithmetic shift (floors)
// Rows run from top = clip_top >> 1 to bottom = clip_bottom >> 1, columns from clip_left to
// clip_right. A dot (X, row) is bit 80h >> (X & 7) of byte row x 80 + (X >> 3).

#include <cstdint>

#include "display/clip_window.hpp"
#include "display/display_ports.hpp"
#include "fixmath/fixed_point.hpp"
#include "raster/screen_polygon.hpp"

namespace lumo3d {

struct PlanePoint {
    std::int16_t x = 0;
    std::int16_t row = 0;
};

// Exchanges the two values if the first is the greater (a signed comparison).
inline void put_in_order(std::int16_t& low, std::int16_t& high) {
    if (low > high) {
        const std::int16_t t = low;
        low = high;
        high = t;
    }
}

inline std::int16_t halve_flooring(std::int16_t v) {
    return narrow16(shift_right_flooring(v, 1));
}

inline PlanePoint map_to_plane(const ClipWindow& c, ScreenPoint v) {
    return PlanePoint{add16(sub16(v.x, c.rel_min_x), c.window_left),
                      halve_flooring(sub16(c.window_bottom, sub16(v.y, c.rel_min_y)))};
}

inline std::int16_t plane_top_row(const ClipWindow& c) {
    return halve_flooring(c.clip_top);
}
inline std::int16_t plane_bottom_row(const ClipWindow& c) {
    return halve_flooring(c.clip_bottom);
}

// The offset of a byte of a row, in 16 bits as the processor adds it.
inline std::uint16_t plane_offset(std::int16_t row, std::int16_t byte_in_row) {
    return narrow16_unsigned(wrapping_add(wrapping_mul(row, plane_row_bytes), byte_in_row));
}

}  // namespace lumo3d
