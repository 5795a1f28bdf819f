#include "raster/flat_filler.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/vector_types.hpp"
#include "raster/frame_buffer.hpp"
#include "raster/screen_polygon.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

namespace {

constexpr std::int64_t int32_lowest = -2147483647 - 1;
constexpr std::int64_t int32_highest = 2147483647;

constexpr bool fits32(std::int64_t v) {
    return v >= int32_lowest && v <= int32_highest;
}

// a / b toward zero. A dividend that fits in 32 bits takes the processor's division, exactly
// as the 16-bit arithmetic does; a wider one, reachable only from coordinates near the 16-bit
// limits, the long division.
std::int64_t divide(Platform& p, std::int64_t a, std::int32_t b) {
    return fits32(a) ? p.idiv32(static_cast<std::int32_t>(a), b) : divide_wide_truncating(a, b);
}

struct FrameVertex {
    std::int32_t x;  // 640 units until the vertical clip is done, then columns
    std::int32_t y;  // rows
};

}  // namespace

void fill_flat_polygon(Platform& p, FarPtr polygon, FarPtr colour) {
    ServiceState& s = p.state();
    if (s.frame_buffer.is_null()) {
        return;
    }
    const ClipWindow& w = s.clip;
    EdgeTables& tables = s.edges;

    // 1. Reset the extents; a window whose clamped edges cross draws nothing.
    tables.span_top_row = 399;
    tables.span_bottom_row = 0;
    const std::int32_t top = shift_right_flooring(w.clip_top, 1);
    const std::int32_t bottom = shift_right_flooring(w.clip_bottom, 1);
    if (top > bottom) {
        return;
    }

    // 2. Horizontal reject: the only use of the window's sides.
    const std::int16_t n = peek_s16(p, polygon + screen_polygon_field::vertex_count);
    const auto any = [&](auto test) {
        for (std::int16_t k = 0; k < n; ++k) {
            if (test(peek_s16(p, vertex_address(polygon, static_cast<std::uint16_t>(k))))) {
                return true;
            }
        }
        return false;
    };
    if (!any([&](std::int16_t x) { return x >= w.rel_min_x; }) ||
        !any([&](std::int16_t x) { return x <= w.rel_max_x; })) {
        return;
    }

    const std::int32_t x_shift = std::int32_t{w.window_left} - w.rel_min_x;
    const std::int32_t y_shift = std::int32_t{w.window_bottom} + w.rel_min_y;
    const auto frame_vertex = [&](std::int16_t k) {
        return FrameVertex{
            peek_s16(p, vertex_address(polygon, static_cast<std::uint16_t>(k))) + x_shift,
            shift_right_flooring(y_shift - peek_s16(p, vertex_address(polygon, static_cast<std::uint16_t>(k)) + 2), 1)};
    };

    // 3 to 8. Every edge into the table of its direction.
    for (std::int16_t k = 0; k < n; ++k) {
        FrameVertex a = frame_vertex(k);
        FrameVertex b = frame_vertex(k + 1 == n ? std::int16_t{0} : static_cast<std::int16_t>(k + 1));
        if (a.y == b.y) {
            continue;
        }
        std::int16_t* table = tables.edge_x_down;
        if (a.y > b.y) {
            const FrameVertex t = a;
            a = b;
            b = t;
            table = tables.edge_x_up;
        }
        if (top > b.y || bottom < a.y) {
            continue;
        }
        bool corrected = false;
        if (top > a.y) {
            a.x += static_cast<std::int32_t>(divide(p, std::int64_t{top - a.y} * (b.x - a.x), b.y - a.y));
            a.y = top;
            corrected = true;
        }
        if (bottom < b.y) {
            b.x += static_cast<std::int32_t>(divide(p, std::int64_t{bottom - b.y} * (a.x - b.x), a.y - b.y));
            b.y = bottom;
            corrected = true;
        }
        if (corrected && a.y == b.y) {
            continue;
        }
        a.x = shift_right_flooring(a.x, 1);
        b.x = shift_right_flooring(b.x, 1);
        if (a.y < tables.span_top_row) {
            tables.span_top_row = static_cast<std::int16_t>(a.y);
        }
        if (b.y > tables.span_bottom_row) {
            tables.span_bottom_row = static_cast<std::int16_t>(b.y);
        }
        const std::int64_t slope = divide(p, std::int64_t{b.x - a.x} * 65536, b.y - a.y);
        std::int64_t x = std::int64_t{a.x} * 65536;
        for (std::int32_t row = a.y; row <= b.y; ++row) {
            table[row] = saturate16(x >> 16);
            x += slope;
        }
    }

    // 9, 10. The spans.
    if (tables.span_top_row > tables.span_bottom_row) {
        return;
    }
    const std::uint8_t byte = p.peek8(colour);
    FarPtr row = frame_row(s.frame_buffer, tables.span_top_row);
    for (std::int16_t y = tables.span_top_row; y <= tables.span_bottom_row; ++y, row += frame_columns) {
        const std::int16_t a = tables.edge_x_down[y];
        const std::int16_t b = tables.edge_x_up[y];
        std::int16_t left = a < b ? a : b;
        std::int16_t right = a < b ? b : a;
        if (right < 0 || left > frame_last_column) {
            continue;
        }
        left = left < 0 ? std::int16_t{0} : left;
        right = right > frame_last_column ? frame_last_column : right;
        p.fill(row + static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(right - left + 1), byte);
    }
}

}  // namespace lumo3d
