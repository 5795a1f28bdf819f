#include "raster/flat_filler.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/vector_types.hpp"
#include "platform/assembly_routine.hpp"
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
constexpr bool fits16(std::int32_t v) {
    return v >= -32768 && v <= 32767;
}

// The 16-bit build's filler (raster/dos/flat_filler.asm): the spans, the twin of fill_spans
// below.
extern "C" LUMO3D_ASSEMBLY_ROUTINE void lumo3d_fill_spans(FarPtr frame, const EdgeTables* tables,
                                                          std::uint32_t first_row, std::uint32_t last_row,
                                                          std::uint32_t colour);
// Steps 2 to 9 in the 16-bit build: 1 for rows to fill, 0 for none.
extern "C" LUMO3D_ASSEMBLY_ROUTINE std::int32_t lumo3d_fill_flat_edges(FarPtr polygon, std::int32_t n,
                                                                       std::int32_t x_shift, std::int32_t y_shift,
                                                                       std::int32_t top, std::int32_t bottom,
                                                                       std::int32_t rel_min_x, std::int32_t rel_max_x,
                                                                       EdgeTables* tables);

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

// Rows first..last, the part of them the edge tables hold (empty when first > last). Such rows
// come from machine memory (the clip window, the extents), and memory that a fill writes may
// hold them: a frame buffer that overlaps the resident's own state overwrites them with the
// colour. Every loop below runs over rows held to the tables so, whatever that memory holds; a
// window and extents that sound calls leave (rows 0..199) lie inside the tables already.
struct Rows {
    std::int32_t first, last;
};
Rows table_rows(std::int32_t first, std::int32_t last) {
    constexpr std::int32_t last_table_row = EdgeTables::rows - 1;
    return Rows{first < 0 ? 0 : first, last > last_table_row ? last_table_row : last};
}

// The polygon's vertices, read as the fill reaches them (the spans may write where they lie),
// through one span of the record: host bytes where it lies in plain memory inside its segment.
class Vertices {
public:
    Vertices(Platform& p, FarPtr polygon, std::int16_t n)
        : m_span(p.span(polygon + screen_polygon_field::vertices,
                        std::uint32_t{screen_polygon_field::vertex_bytes} * static_cast<std::uint16_t>(n))) {}
    std::int16_t x(std::int16_t k) const { return static_cast<std::int16_t>(m_span.load16(at(k))); }
    std::int16_t y(std::int16_t k) const { return static_cast<std::int16_t>(m_span.load16(at(k) + 2)); }

private:
    static std::uint32_t at(std::int16_t k) {
        return std::uint32_t{screen_polygon_field::vertex_bytes} * static_cast<std::uint16_t>(k);
    }
    FarSpan m_span;
};

// Step 2, the horizontal reject, the only use of the window's sides: true when no vertex lies
// right of the window's left side or none left of its right side.
bool misses_window_sides(const Vertices& v, std::int16_t n, const ClipWindow& w) {
    const auto any = [&](auto test) {
        for (std::int16_t k = 0; k < n; ++k) {
            if (test(v.x(k))) {
                return true;
            }
        }
        return false;
    };
    return !any([&](std::int16_t x) { return x >= w.rel_min_x; }) ||
           !any([&](std::int16_t x) { return x <= w.rel_max_x; });
}

// Steps 3 to 8 for the edge from `a` to `b`: into the table of its direction (down the screen,
// or up it), clipped to rows top..bottom, each row's entry the floor of the 16.16 x there.
void add_edge(Platform& p, EdgeTables& tables, FrameVertex a, FrameVertex b, std::int32_t top, std::int32_t bottom) {
    if (a.y == b.y) {
        return;  // a horizontal edge: its row's ends come from the edges on either side
    }
    std::int16_t* table = tables.edge_x_down;
    if (a.y > b.y) {
        const FrameVertex t = a;
        a = b;
        b = t;
        table = tables.edge_x_up;
    }
    if (top > b.y || bottom < a.y) {
        return;
    }
    // The vertical clip moves a cut end along the edge, in 640 units.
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
    // Cut down to the one row it shares with the window's top or bottom: nothing to walk, and
    // its slope would divide by a zero height.
    if (corrected && a.y == b.y) {
        return;
    }
    a.x = shift_right_flooring(a.x, 1);
    b.x = shift_right_flooring(b.x, 1);
    // The extents only grow: they end as the rows of every edge together.
    if (a.y < tables.span_top_row) {
        tables.span_top_row = static_cast<std::int16_t>(a.y);
    }
    if (b.y > tables.span_bottom_row) {
        tables.span_bottom_row = static_cast<std::int16_t>(b.y);
    }
    // Both ends' rows are written, so where two edges of one direction meet, the later edge's
    // entry stands; the polygon is convex, so each row has one edge of each direction.
    const std::int64_t slope = divide(p, std::int64_t{b.x - a.x} * 65536, b.y - a.y);
    std::int64_t x = std::int64_t{a.x} * 65536;
    // Ends within the int16 range walk in 32 bits as the 16-bit arithmetic does: no entry
    // needs holding, and the 16.16 x and the slope fit.
    if (fits16(a.x) && fits16(b.x) && fits32(slope)) {
        auto x32 = static_cast<std::uint32_t>(x);
        const auto slope32 = static_cast<std::uint32_t>(slope);
        for (std::int32_t row = a.y; row <= b.y; ++row, x32 += slope32) {
            table[row] = static_cast<std::int16_t>(x32 >> 16);
        }
        return;
    }
    for (std::int32_t row = a.y; row <= b.y; ++row) {
        table[row] = saturate16(x >> 16);
        x += slope;
    }
}

// Steps 9 and 10: each row of the extents from the lesser to the greater of its two entries,
// clipped to the frame's columns. The extents are read once, before the first span: the spans
// may overwrite them (see table_rows). The entries are read row by row, as the fill reaches them.
// `put(row, left, count)` stores the colour in `count` bytes of frame row `row` from `left`.
template <class Put>
void fill_spans(const EdgeTables& tables, Put put) {
    const Rows rows = table_rows(tables.span_top_row, tables.span_bottom_row);
    for (std::int32_t y = rows.first; y <= rows.last; ++y) {
        const std::int16_t a = tables.edge_x_down[y];
        const std::int16_t b = tables.edge_x_up[y];
        std::int16_t left = a < b ? a : b;
        std::int16_t right = a < b ? b : a;
        if (right < 0 || left > frame_last_column) {
            continue;
        }
        left = left < 0 ? std::int16_t{0} : left;
        right = right > frame_last_column ? frame_last_column : right;
        put(y, left, static_cast<std::uint16_t>(right - left + 1));
    }
}

// The spans into the frame: through its host bytes where it lies in one piece of plain memory
// inside its segment, else as block stores that wrap within the segment.
void fill_frame_spans(Platform& p, const EdgeTables& tables, FarPtr frame, std::uint8_t byte) {
    if constexpr (Platform::kernels_in_assembly) {
        const Rows rows = table_rows(tables.span_top_row, tables.span_bottom_row);
        if (rows.first <= rows.last) {
            lumo3d_fill_spans(frame, &tables, static_cast<std::uint32_t>(rows.first),
                              static_cast<std::uint32_t>(rows.last), byte);
        }
        return;
    }
    if (std::uint8_t* host = p.span(frame, frame_bytes).host()) {
        fill_spans(tables, [host, byte](std::int32_t y, std::int16_t left, std::uint16_t count) {
            std::uint8_t* const at = host + y * frame_columns + left;
            if (count > 16) {
                __builtin_memset(at, byte, count);
                return;
            }
            for (std::uint16_t i = 0; i < count; ++i) {  // short spans, most of them: no call
                at[i] = byte;
            }
        });
        return;
    }
    fill_spans(tables, [&p, frame, byte](std::int32_t y, std::int16_t left, std::uint16_t count) {
        p.fill(frame_row(frame, static_cast<std::int16_t>(y)) + static_cast<std::uint32_t>(left), count, byte);
    });
}

}  // namespace

void fill_flat_polygon(Platform& p, FarPtr polygon, FarPtr colour) {
    ServiceState& s = p.state();
    if (s.frame_buffer.is_null()) {
        return;
    }
    const ClipWindow& w = s.clip;
    EdgeTables& tables = s.edges;

    // 1. Reset the extents (empty: top below bottom); a window whose clamped edges cross draws
    // nothing.
    tables.span_top_row = 399;
    tables.span_bottom_row = 0;
    const Rows window = table_rows(shift_right_flooring(w.clip_top, 1), shift_right_flooring(w.clip_bottom, 1));
    const std::int32_t top = window.first;
    const std::int32_t bottom = window.last;
    if (top > bottom) {
        return;
    }

    const std::int16_t n = peek_s16(p, polygon + screen_polygon_field::vertex_count);
    const std::int32_t x_shift = std::int32_t{w.window_left} - w.rel_min_x;
    const std::int32_t y_shift = std::int32_t{w.window_bottom} + w.rel_min_y;
    if constexpr (Platform::kernels_in_assembly) {
        const std::int32_t edges =
            lumo3d_fill_flat_edges(polygon, n, x_shift, y_shift, top, bottom, w.rel_min_x, w.rel_max_x, &tables);
        if (edges > 0) {
            fill_frame_spans(p, tables, s.frame_buffer, p.peek8(colour));
        }
        return;
    }
    const Vertices vertices(p, polygon, n > 0 ? n : std::int16_t{0});
    if (misses_window_sides(vertices, n, w)) {
        return;
    }

    const auto frame_vertex = [&](std::int16_t k) {
        return FrameVertex{vertices.x(k) + x_shift, shift_right_flooring(y_shift - vertices.y(k), 1)};
    };
    for (std::int16_t k = 0; k < n; ++k) {
        const FrameVertex a = frame_vertex(k);
        const FrameVertex b = frame_vertex(k + 1 == n ? std::int16_t{0} : static_cast<std::int16_t>(k + 1));
        add_edge(p, tables, a, b, top, bottom);
    }

    if (tables.span_top_row > tables.span_bottom_row) {
        return;  // no edge reached the window's rows
    }
    fill_frame_spans(p, tables, s.frame_buffer, p.peek8(colour));
}

}  // namespace lumo3d
