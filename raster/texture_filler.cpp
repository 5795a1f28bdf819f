#include "raster/texture_filler.hpp"

#include <cstddef>

#include "ems/page_mapping.hpp"
#include "fixmath/fixed_point.hpp"
#include "fixmath/vector_types.hpp"
#include "platform/assembly_routine.hpp"
#include "raster/frame_buffer.hpp"
#include "raster/screen_polygon.hpp"
#include "raster/texture_records.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

namespace {

constexpr std::int32_t texture_one = 8192;  // 13 fraction bits
constexpr int texture_fraction_bits = 13;
constexpr std::int32_t vertical_slope = 262144000;  // 0FA00000h
constexpr std::int32_t flat_edge_column = 32000;

struct EdgeEntry {
    std::int16_t row_first, row_last;
    std::int32_t x_start, y_start, x_end, y_end;
    std::int32_t u_start, v_start, u_end, v_end;
    std::int32_t slope;  // (rise 8192) / run, the same on every row: worked out once
};

static_assert(offsetof(EdgeEntry, x_start) == 4 && offsetof(EdgeEntry, v_end) == 32 &&
                  offsetof(EdgeEntry, slope) == 36 && sizeof(EdgeEntry) == 40,
              "raster/dos/texture_filler.asm reads the entries so");

// The 16-bit build's rows (raster/dos/texture_filler.asm): step 7 with the divisions of the
// definition, the texel offsets stepped exactly; the twin of the rows below.
extern "C" LUMO3D_ASSEMBLY_ROUTINE void lumo3d_texture_rows(const EdgeEntry* entries, std::uint32_t count,
                                                            std::uint32_t top, std::uint32_t bottom, FarPtr frame,
                                                            std::uint32_t texture_segment, std::int32_t row_length,
                                                            std::uint32_t transparent);
// Its steps 1 and 2 (1: drawn on, 0: rejected) and 4 to 6 (the entries' count, the rows in
// `rows`), the twins of frame_vertices and build_entries below.
extern "C" LUMO3D_ASSEMBLY_ROUTINE std::int32_t lumo3d_texture_vertices(FarPtr polygon, std::int32_t n,
                                                                        ScreenPoint* points);
extern "C" LUMO3D_ASSEMBLY_ROUTINE std::int32_t lumo3d_texture_entries(FarPtr tex_coords, std::int32_t n,
                                                                       const ScreenPoint* points, EdgeEntry* entries,
                                                                       std::int16_t* rows);

struct Crossing {
    std::int32_t column;  // 32 bits: see the contract
    std::int32_t u, v;
};

// trunc(n / d) for a dividend n that grows by `step` from one row to the next: one division
// where it starts, then a quotient and a remainder carried row by row, exactly the truncated
// quotient a division of each row would give. The divisor is never 0 (an entry is never
// horizontal, and a zero slope is taken apart before).
class SteppedQuotient {
public:
    void start(Platform& p, std::int32_t n, std::int32_t d, std::int32_t step) {
        m_sign = d < 0 ? -1 : 0;
        m_divisor = d < 0 ? wrapping_neg(d) : d;
        // Floor division by the positive divisor: n = m_floor * divisor + m_rest, 0 <= m_rest.
        m_floor = p.idiv32(n, m_divisor);
        m_rest = wrapping_sub(n, wrapping_mul(m_floor, m_divisor));
        if (m_rest < 0) {
            m_floor = wrapping_sub(m_floor, 1);
            m_rest = wrapping_add(m_rest, m_divisor);
        }
        m_step_floor = p.idiv32(step, m_divisor);
        m_step_rest = wrapping_sub(step, wrapping_mul(m_step_floor, m_divisor));
        m_step = step;
        m_n = n;
    }
    // Without branches: the carry of the remainder changes from row to row as the data will.
    void next() {
        m_n = wrapping_add(m_n, m_step);
        const std::int32_t rest = wrapping_add(m_rest, m_step_rest);
        const std::int32_t carry = rest >= m_divisor ? 1 : 0;
        m_rest = wrapping_sub(rest, carry * m_divisor);
        m_floor = wrapping_add(m_floor, wrapping_add(m_step_floor, carry));
    }
    // Toward zero: a negative dividend that leaves a remainder rounds up from the floor.
    std::int32_t value() const {
        const std::int32_t round_up = ((m_n < 0) & (m_rest != 0)) ? 1 : 0;
        const std::int32_t truncated = wrapping_add(m_floor, round_up);
        return wrapping_sub(truncated ^ m_sign, m_sign);
    }

private:
    std::int32_t m_divisor = 1, m_floor = 0, m_rest = 0, m_step_floor = 0, m_step_rest = 0, m_step = 0, m_n = 0;
    std::int32_t m_sign = 0;  // -1 for a negative divisor, else 0
};

// An entry's parameter t and crossing column, carried from row to row down a run of rows: t =
// ((y - y_start) 8192) / rise and the column x_start + ((y - y_start) 8192) / slope on row y, each
// truncated toward zero as a division of the row gives them. Inlined into the loop over the rows,
// so that its state stays in the loop's registers.
class EdgeWalk {
public:
    [[gnu::always_inline]] void start(Platform& p, const EdgeEntry& e, std::int32_t y) {
        const std::int32_t down_rows = wrapping_mul(wrapping_sub(y, e.y_start), texture_one);
        m_row = y;
        m_t.start(p, down_rows, wrapping_sub(e.y_end, e.y_start), texture_one);
        if (e.slope != 0) {
            m_column.start(p, down_rows, e.slope, texture_one);
        }
    }
    [[gnu::always_inline]] void next(const EdgeEntry& e) {
        ++m_row;
        m_t.next();
        if (e.slope != 0) {
            m_column.next();
        }
    }
    // Where the entry crosses the walk's row, with the texture coordinates there (13 fraction
    // bits). (Into `out`, field by field: a whole Crossing returned through memory and loaded
    // back in wider pieces stalled the host at each call.)
    [[gnu::always_inline]] void cross(const EdgeEntry& e, Crossing& out) const {
        const std::int32_t t = m_t.value();
        if (e.slope == 0) {
            out.column = m_row > e.y_start ? flat_edge_column : -flat_edge_column;
        } else {
            out.column = wrapping_add(e.x_start, m_column.value());
        }
        const auto along = [t](std::int32_t from, std::int32_t to) {
            return wrapping_add(wrapping_mul(from, texture_one), wrapping_mul(wrapping_sub(to, from), t));
        };
        out.u = along(e.u_start, e.u_end);
        out.v = along(e.v_start, e.v_end);
    }

private:
    std::int32_t m_row = 0;
    SteppedQuotient m_t, m_column;
};

// The slope of entry `e`: (rise 8192) / run, toward zero; a vertical edge takes +-262144000.
std::int32_t slope_of(Platform& p, const EdgeEntry& e) {
    const std::int32_t rise = wrapping_sub(e.y_end, e.y_start);
    if (e.x_end == e.x_start) {
        return e.y_end > e.y_start ? vertical_slope : -vertical_slope;
    }
    return p.idiv32(wrapping_mul(rise, texture_one), wrapping_sub(e.x_end, e.x_start));
}

// The texels of the texture window: through the host bytes of its four 16 KB pages where each
// is plain memory in one piece, else byte by byte through the page table.
class TexelSource {
public:
    static constexpr std::uint16_t page_bytes = 0x4000;

    TexelSource(Platform& p, std::uint16_t segment, std::int32_t row_length)
        : m_p(p), m_segment(segment), m_row_length(row_length) {
        for (std::uint16_t k = 0; k < 4; ++k) {
            m_pages[k] = p.span(FarPtr::at(segment, static_cast<std::uint16_t>(k * page_bytes)), page_bytes).host();
            m_direct = m_direct && m_pages[k] != nullptr;
        }
    }
    // Whether every page is plain memory in one piece: then direct_fetch() serves.
    bool direct() const { return m_direct; }
    std::uint8_t at(std::int32_t u, std::int32_t v) const {
        const std::uint16_t offset = offset_of(u, v, m_row_length);
        if (m_direct) {
            return m_pages[offset / page_bytes][offset % page_bytes];
        }
        return m_p.peek8(FarPtr::at(m_segment, offset));
    }
    // A texel of a direct source, from copies of its fields that a loop's stores cannot reach.
    auto direct_fetch() const {
        return [row_length = m_row_length, p0 = m_pages[0], p1 = m_pages[1], p2 = m_pages[2], p3 = m_pages[3]](
                   std::int32_t u, std::int32_t v) {
            const std::uint16_t offset = offset_of(u, v, row_length);
            const std::uint8_t* const pages[4] = {p0, p1, p2, p3};
            return pages[offset / page_bytes][offset % page_bytes];
        };
    }

private:
    // The texel's offset in the window: (row * row length + column) mod 65536.
    static std::uint16_t offset_of(std::int32_t u, std::int32_t v, std::int32_t row_length) {
        const std::int32_t column = shift_right_flooring(u, texture_fraction_bits);
        const std::int32_t row = shift_right_flooring(v, texture_fraction_bits);
        return narrow16_unsigned(wrapping_add(wrapping_mul(row, row_length), column));
    }

    Platform& m_p;
    std::uint16_t m_segment;
    std::int32_t m_row_length;
    std::uint8_t* m_pages[4] = {};
    bool m_direct = true;
};

// Columns `from` to `to` of a row, `step` (1 or -1) at a time, the texture stepping by `du`, `dv`
// per column; `fetch(u, v)` reads a texel, `store(x, texel)` writes one, and a transparent walk
// skips the zeros. Each direction and each way with zeros gets its own loop, with its step and
// its test fixed, as fast as one written out for it.
template <int step, TexelZero zero, class Fetch, class Store>
void walk_texels(Fetch fetch, Store store, std::int32_t from, std::int32_t to, std::int32_t u, std::int32_t v,
                 std::int32_t du, std::int32_t dv) {
    for (std::int32_t x = from; step > 0 ? x <= to : x >= to; x += step) {
        const std::uint8_t texel = fetch(u, v);
        if (zero == TexelZero::opaque || texel != 0) {
            store(x, texel);
        }
        u = wrapping_add(u, du);
        v = wrapping_add(v, dv);
    }
}

// The row's bytes, `row_start` into the frame: through the host's where the frame lies in one
// piece of plain memory inside its segment and the texture's pages are plain, else through the
// span's stores and the page table.
template <int step>
void walk_row(FarSpan& frame, std::uint32_t row_start, const TexelSource& texels, std::int32_t from, std::int32_t to,
              std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, TexelZero zero) {
    std::uint8_t* const host = frame.host();
    if (host != nullptr && texels.direct()) {
        std::uint8_t* const row = host + row_start;
        const auto store = [row](std::int32_t x, std::uint8_t texel) { row[x] = texel; };
        if (zero == TexelZero::opaque) {
            walk_texels<step, TexelZero::opaque>(texels.direct_fetch(), store, from, to, u, v, du, dv);
        } else {
            walk_texels<step, TexelZero::transparent>(texels.direct_fetch(), store, from, to, u, v, du, dv);
        }
        return;
    }
    // Every texel to the store, which leaves out the zeros itself where it should.
    walk_texels<step, TexelZero::opaque>([&texels](std::int32_t tu, std::int32_t tv) { return texels.at(tu, tv); },
                                         [&frame, host, row_start, zero](std::int32_t x, std::uint8_t texel) {
                                             if (texel == 0 && zero == TexelZero::transparent) {
                                                 return;
                                             }
                                             if (host != nullptr) {
                                                 host[row_start + static_cast<std::uint16_t>(x)] = texel;
                                             } else {
                                                 frame.store8(row_start + static_cast<std::uint16_t>(x), texel);
                                             }
                                         },
                                         from, to, u, v, du, dv);
}

// One row of texels from the left entry's column toward the right entry's, both ends included.
// The entries come in polygon order, so the walk runs right to left when the winding puts the
// "right" entry left of the other; u and v step by (difference / width) from the first column
// either way. Columns outside the frame are not drawn, but the texture steps past them as if
// they were, so a row cut at the frame's side samples the texture where the whole row would.
void draw_row(Platform& p, const TexelSource& texels, FarSpan& frame, std::uint32_t row_start, const Crossing& left,
              const Crossing& right, TexelZero zero) {
    std::int32_t from = left.column;
    std::int32_t to = right.column;
    if (from == to) {
        return;
    }
    const std::int32_t width = wrapping_sub(to, from);
    const std::int32_t du = p.idiv32(wrapping_sub(right.u, left.u), width);
    const std::int32_t dv = p.idiv32(wrapping_sub(right.v, left.v), width);

    // The walk in its own direction: the frame's side it enters by and the one it leaves by,
    // "beyond" meaning further along the walk, and the texture's step per column walked.
    const bool rightward = from < to;
    const std::int32_t entry_side = rightward ? 0 : frame_last_column;
    const std::int32_t exit_side = rightward ? frame_last_column : 0;
    const auto beyond = [rightward](std::int32_t a, std::int32_t b) { return rightward ? a > b : a < b; };
    const std::int32_t du_step = rightward ? du : wrapping_neg(du);
    const std::int32_t dv_step = rightward ? dv : wrapping_neg(dv);

    if (beyond(entry_side, to) || beyond(from, exit_side)) {
        return;  // the row ends before the frame or starts after it
    }
    std::int32_t u = left.u;
    std::int32_t v = left.v;
    if (beyond(entry_side, from)) {
        const std::int32_t skipped = rightward ? wrapping_neg(from) : wrapping_sub(from, frame_last_column);
        u = wrapping_add(u, wrapping_mul(du_step, skipped));
        v = wrapping_add(v, wrapping_mul(dv_step, skipped));
        from = entry_side;
    }
    if (beyond(to, exit_side)) {
        to = exit_side;
    }
    if (rightward) {
        walk_row<1>(frame, row_start, texels, from, to, u, v, du_step, dv_step, zero);
    } else {
        walk_row<-1>(frame, row_start, texels, from, to, u, v, du_step, dv_step, zero);
    }
}

// Rows `first` to `last`, on each of which `a` and `b` are the first two active entries: their
// walks live in the loop, stepped from row to row.
void draw_rows(Platform& p, const TexelSource& texels, FarSpan& frame, const EdgeEntry& a, const EdgeEntry& b,
               std::int16_t first, std::int16_t last, TexelZero zero) {
    EdgeWalk walk_a, walk_b;
    walk_a.start(p, a, first);
    walk_b.start(p, b, first);
    for (std::int16_t y = first;; ++y) {
        Crossing left, right;
        walk_a.cross(a, left);
        walk_b.cross(b, right);
        draw_row(p, texels, frame, static_cast<std::uint16_t>(y * frame_columns), left, right, zero);
        if (y == last) {
            return;
        }
        walk_a.next(a);
        walk_b.next(b);
    }
}

// Steps 1 and 2: the frame coordinates of the n (1 to max_textured_vertices) vertices, written
// back into the polygon; false where the outline misses the frame on one side altogether.
bool frame_vertices(Platform& p, FarPtr polygon, std::int16_t n, ScreenPoint* points) {
    // 1. Frame coordinates, written back into the polygon.
    for (std::int16_t k = 0; k < n; ++k) {
        const FarPtr at = vertex_address(polygon, static_cast<std::uint16_t>(k));
        const std::int32_t x = peek_s16(p, at);
        const std::int32_t y = peek_s16(p, at + 2);
        points[k].x = static_cast<std::int16_t>(divide_truncating(x + frame_half_width_units, 2));
        points[k].y = static_cast<std::int16_t>(divide_truncating(frame_half_height_units - y, 2));
        poke_s16(p, at, points[k].x);
        poke_s16(p, at + 2, points[k].y);
    }

    // 2. Trivial rejection, one test after the other.
    const auto any = [&](auto test) {
        for (std::int16_t k = 0; k < n; ++k) {
            if (test(points[k])) {
                return true;
            }
        }
        return false;
    };
    return any([](ScreenPoint v) { return v.x >= 0; }) && any([](ScreenPoint v) { return v.x <= frame_last_column; }) &&
           any([](ScreenPoint v) { return v.y >= 0; }) && any([](ScreenPoint v) { return v.y <= frame_last_row; });
}

// Steps 4 to 6 and the entries' slopes: the entries of the outline, their count returned, and
// the rows they cover within the frame in rows[0] (top) and rows[1] (bottom).
std::int16_t build_entries(Platform& p, FarPtr tex_coords, std::int16_t n, const ScreenPoint* points, EdgeEntry* edges,
                           std::int16_t* rows) {
    // 4. The vertical direction of the edge that leads into vertex 0 (1 down the frame, -1 up),
    // or of the one before it when that edge is horizontal: step 5 needs it for vertex 0.
    std::int16_t direction = -1;
    if (points[n - 1].y != points[0].y) {
        direction = points[n - 1].y < points[0].y ? 1 : -1;
    } else if (n >= 2) {
        direction = points[n - 2].y < points[n - 1].y ? 1 : -1;
    }

    // 5. One entry per edge that is not horizontal, in polygon order, its rows from top to bottom.
    // Where two edges that run the same way meet, their shared row would be drawn from both; the
    // later edge gives it up (its first row moves one on, or its last one back when it runs up),
    // so each row is crossed by exactly two entries of a convex outline. Where the direction
    // turns (the top or bottom vertex) both edges keep the row: it is the one row they bound.
    std::int16_t edge_count = 0;
    for (std::int16_t i = 0; i < n; ++i) {
        const std::int16_t j = i == n - 1 ? std::int16_t{0} : static_cast<std::int16_t>(i + 1);
        if (points[i].y == points[j].y) {
            continue;
        }
        EdgeEntry& e = edges[edge_count++];
        e = EdgeEntry{points[i].y,
                      points[j].y,
                      points[i].x,
                      points[i].y,
                      points[j].x,
                      points[j].y,
                      p.peek8(tex_coord_list::u_of(tex_coords, i)),
                      p.peek8(tex_coord_list::v_of(tex_coords, i)),
                      p.peek8(tex_coord_list::u_of(tex_coords, j)),
                      p.peek8(tex_coord_list::v_of(tex_coords, j)),
                      0};
        if (e.row_first > e.row_last) {
            if (direction == -1) {
                e.row_first = static_cast<std::int16_t>(e.row_first - 1);
            }
            const std::int16_t first = e.row_first;
            e.row_first = e.row_last;
            e.row_last = first;
            direction = -1;
        } else {
            if (direction == 1) {
                e.row_first = static_cast<std::int16_t>(e.row_first + 1);
            }
            direction = 1;
        }
        e.slope = slope_of(p, e);
    }

    // 6. The rows the entries cover, within the frame.
    std::int16_t top = 399;
    std::int16_t bottom = 0;
    for (std::int16_t k = 0; k < edge_count; ++k) {
        top = edges[k].row_first < top ? edges[k].row_first : top;
        bottom = edges[k].row_last > bottom ? edges[k].row_last : bottom;
    }
    rows[0] = top < 0 ? std::int16_t{0} : top;
    rows[1] = bottom > frame_last_row ? frame_last_row : bottom;
    return edge_count;
}

}  // namespace

void fill_textured(Platform& p, FarPtr descriptor, FarPtr polygon, FarPtr tex_coords, TexelZero zero) {
    const ServiceState& s = p.state();
    const FarPtr frame = s.frame_buffer;
    const std::int16_t n = peek_s16(p, polygon + screen_polygon_field::vertex_count);
    if (frame.is_null() || n > max_textured_vertices || n <= 0) {
        // Without vertices nothing is converted, and none lies on the frame's sides: rejected.
        return;
    }

    // 1, 2. Frame coordinates, trivial rejection.
    ScreenPoint points[max_textured_vertices];
    bool drawn;
    if constexpr (Platform::kernels_in_assembly) {
        drawn = lumo3d_texture_vertices(polygon, n, points) != 0;
    } else {
        drawn = frame_vertices(p, polygon, n, points);
    }
    if (!drawn) {
        return;
    }

    // 3. The texture's four pages into the frame, before the texture coordinates are read (they
    // may lie in the page frame themselves).
    map_texture_pages(p, p.peek16(descriptor + texture_descriptor::first_page),
                      static_cast<std::uint16_t>(s.texture_handle));
    const std::int32_t row_length = add16(peek_s16(p, descriptor + texture_descriptor::row_length_minus_one), 1);

    // 4 to 6. The entries and the rows they cover.
    EdgeEntry edges[max_textured_vertices];
    std::int16_t rows[2];
    std::int16_t edge_count;
    if constexpr (Platform::kernels_in_assembly) {
        edge_count = static_cast<std::int16_t>(lumo3d_texture_entries(tex_coords, n, points, edges, rows));
    } else {
        edge_count = build_entries(p, tex_coords, n, points, edges, rows);
    }
    const std::int16_t top = rows[0];
    const std::int16_t bottom = rows[1];

    // 7. Each row between the first two entries active on it, in polygon order: by step 5 there
    // are two on every row of a convex outline, and fewer only where it is degenerate.
    if constexpr (Platform::kernels_in_assembly) {
        if (top <= bottom) {
            lumo3d_texture_rows(edges, static_cast<std::uint32_t>(edge_count), static_cast<std::uint32_t>(top),
                                static_cast<std::uint32_t>(bottom), frame, s.texture_window.segment, row_length,
                                zero == TexelZero::transparent);
        }
        return;
    }
    const TexelSource texels(p, s.texture_window.segment, row_length);
    FarSpan frame_span = p.span(frame, frame_bytes);
    std::int16_t y = top;
    while (y <= bottom) {
        std::int16_t active[2] = {0, 0};
        std::uint8_t found = 0;
        for (std::int16_t k = 0; k < edge_count && found < 2; ++k) {
            if (edges[k].row_first <= y && y <= edges[k].row_last) {
                active[found++] = k;
            }
        }
        if (found < 2) {
            ++y;
            continue;
        }
        // The same two stay first down to where one of them ends or another entry begins.
        std::int16_t last = bottom;
        for (const std::int16_t k : active) {
            last = edges[k].row_last < last ? edges[k].row_last : last;
        }
        for (std::int16_t k = 0; k < edge_count; ++k) {
            if (edges[k].row_first > y && edges[k].row_first <= last) {
                last = static_cast<std::int16_t>(edges[k].row_first - 1);
            }
        }
        draw_rows(p, texels, frame_span, edges[active[0]], edges[active[1]], y, last, zero);
        y = static_cast<std::int16_t>(last + 1);
    }
}

void fill_textured_polygon(Platform& p, FarPtr descriptor, FarPtr polygon, FarPtr tex_coords) {
    fill_textured(p, descriptor, polygon, tex_coords, TexelZero::opaque);
}

void fill_textured_polygon_transparent(Platform& p, FarPtr descriptor, FarPtr polygon, FarPtr tex_coords) {
    fill_textured(p, descriptor, polygon, tex_coords, TexelZero::transparent);
}

}  // namespace lumo3d
