#include "display/plane_fill.hpp"

#include "display/charger_mode.hpp"
#include "display/display_ports.hpp"
#include "display/dither_colour.hpp"
#include "display/plane_coordinates.hpp"
#include "display/plane_span.hpp"
#include "display/tiles.hpp"
#include "raster/screen_polygon.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

namespace {

constexpr std::uint16_t strip_end_marker = 0x00FF;

// start + (end - start) t / 8, as the gradient computes each coordinate of P[t] and Q[t].
std::int16_t eighths(std::int16_t start, std::int16_t end, std::int16_t t) {
    const std::int32_t scaled = wrapping_mul(shift_left(sub16(end, start), 10), t);
    return add16(start, narrow16(divide_truncating(scaled, 8192)));
}

ScreenPoint point_between(ScreenPoint start, ScreenPoint end, std::int16_t t) {
    return ScreenPoint{eighths(start.x, end.x, t), eighths(start.y, end.y, t)};
}

// min(16, unsigned(low 16 bits of factor x level) >> 3).
std::uint16_t gradient_level(std::int16_t factor, std::int16_t level) {
    return limit_dither_level(static_cast<std::uint16_t>(narrow16_unsigned(wrapping_mul(factor, level)) >> 3));
}

}  // namespace

void fill_plane_rectangle(Platform& p, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                          FarPtr colour) {
    if (!colour.is_null()) {
        set_plane_tiles_from_colour(p, colour);
    }
    const ClipWindow& clip = p.state().clip;
    PlanePoint a = map_to_plane(clip, ScreenPoint{x0, y0});
    PlanePoint b = map_to_plane(clip, ScreenPoint{x1, y1});
    put_in_order(a.x, b.x);
    put_in_order(a.row, b.row);

    const std::int16_t top = plane_top_row(clip);
    const std::int16_t bottom = plane_bottom_row(clip);
    if (clip.clip_left > clip.clip_right || top > bottom || b.row < top || a.row > bottom || b.x < clip.clip_left ||
        a.x > clip.clip_right) {
        return;
    }
    const std::int16_t left = a.x < clip.clip_left ? clip.clip_left : a.x;
    const std::int16_t right = b.x > clip.clip_right ? clip.clip_right : b.x;
    const std::int16_t first_row = a.row < top ? top : a.row;
    const std::int16_t last_row = b.row > bottom ? bottom : b.row;

    for (std::int16_t pass = 0; pass < 4; ++pass) {
        out_charger_mode(p, charger_mode::read_modify_write);
        const std::uint8_t tile_row = static_cast<std::uint8_t>((first_row + pass) & 3);
        for (std::uint8_t plane = 0; plane < PlaneDrawingState::planes; ++plane) {
            p.out8(display_port::charger_tile, static_cast<std::uint8_t>(p.state().plane.plane_tiles[plane][tile_row]));
        }
        for (std::int16_t row = add16(first_row, pass); row <= last_row; row = add16(row, 4)) {
            draw_plane_span(p, left, right, row);
        }
    }
    out_charger_mode(p, charger_mode::off);
}

void fill_plane_gradient(Platform& p, FarPtr polygon, FarPtr levels) {
    ScreenPoint v[4];
    v[0] = read_vertex(p, polygon, 0);
    v[1] = read_vertex(p, polygon, 1);
    v[2] = read_vertex(p, polygon, 2);
    v[3] = read_vertex_count(p, polygon) == 3 ? v[0] : read_vertex(p, polygon, 3);

    ScreenPoint along_first[9];   // P[t], from V0 toward V1
    ScreenPoint along_second[9];  // Q[t], from V3 toward V2
    for (std::int16_t t = 0; t <= 8; ++t) {
        along_first[t] = point_between(v[0], v[1], t);
        along_second[t] = point_between(v[3], v[2], t);
    }

    // The strip lives on the caller's stack, below the frames of the calls before it, so a
    // filler that calls the service again gets a strip of its own.
    const StackRecord record(p, gradient_strip_bytes);
    const FarPtr strip = record.address();
    for (std::int16_t k = 0; k < 8; ++k) {
        p.poke16(strip, 0);
        p.poke16(strip + 2, 0);
        p.poke16(strip + screen_polygon_field::vertex_count, 4);
        write_vertex(p, strip, 0, along_first[k]);
        write_vertex(p, strip, 1, along_first[k + 1]);
        write_vertex(p, strip, 2, along_second[k + 1]);
        write_vertex(p, strip, 3, along_second[k]);
        p.poke16(vertex_address(strip, 4), strip_end_marker);

        std::uint16_t plane_levels[4];
        std::uint16_t complement_levels[4];
        for (std::uint8_t plane = 0; plane < 4; ++plane) {
            plane_levels[plane] = gradient_level(k, peek_s16(p, levels + 2u * plane));
            complement_levels[plane] = gradient_level(narrow16(8 - k), peek_s16(p, levels + 2u * (plane + 4u)));
        }
        set_plane_tiles(p.state().plane, plane_levels, complement_levels);
        p.far_call(p.state().polygon_filler, strip, FarPtr{});
    }
}

}  // namespace lumo3d
