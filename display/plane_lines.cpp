#include "display/plane_lines.hpp"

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

void exchange(PlanePoint& a, PlanePoint& b) {
    const PlanePoint t = a;
    a = b;
    b = t;
}

std::int32_t magnitude(std::int16_t v) {
    return v < 0 ? -static_cast<std::int32_t>(v) : v;
}

std::uint8_t dot_byte(std::int16_t x) {
    return static_cast<std::uint8_t>(0x80u >> (x & 7));
}

// x + (to_row - row) (other_x - x) / (other_row - row), as the row clip corrects an end.
std::int16_t clip_correction(Platform& p, std::int16_t x, std::int16_t row, std::int16_t to_row, std::int16_t other_x,
                             std::int16_t other_row) {
    const std::int32_t product = wrapping_mul(sub16(to_row, row), sub16(other_x, x));
    return add16(x, narrow16(p.idiv32(product, sub16(other_row, row))));
}

}  // namespace

void plot_plane_dot(Platform& p, std::int16_t x, std::int16_t row) {
    const ClipWindow& clip = p.state().clip;
    if (x < clip.clip_left || x > clip.clip_right || row < plane_top_row(clip) || row > plane_bottom_row(clip)) {
        return;
    }
    p.poke8(FarPtr::at(plane_segment::plane1, plane_offset(row, narrow16(x >> 3))), dot_byte(x));
}

void draw_plane_line(Platform& p, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
    const ClipWindow& clip = p.state().clip;
    const std::int16_t top = plane_top_row(clip);
    const std::int16_t bottom = plane_bottom_row(clip);
    if (top > bottom || clip.clip_left > clip.clip_right) {
        return;
    }
    PlanePoint a{x0, y0};
    PlanePoint b{x1, y1};
    if (a.row > b.row) {
        exchange(a, b);
    }
    if (top > b.row || bottom < a.row) {
        return;
    }
    if (top > a.row) {
        a.x = clip_correction(p, a.x, a.row, top, b.x, b.row);
        a.row = top;
    }
    if (bottom < b.row) {
        b.x = clip_correction(p, b.x, b.row, bottom, a.x, a.row);
        b.row = bottom;
    }

    if (a.x == b.x) {
        if (a.x < clip.clip_left || a.x > clip.clip_right) {
            return;
        }
        const std::int16_t first = a.row < top ? top : a.row;
        const std::int16_t last = b.row > bottom ? bottom : b.row;
        const std::uint8_t dot = dot_byte(a.x);
        FarPtr at = FarPtr::at(plane_segment::plane1, plane_offset(first, narrow16(a.x >> 3)));
        for (std::int16_t row = first; row <= last; ++row) {
            p.poke8(at, dot);
            at += plane_row_bytes;
        }
        return;
    }

    if (a.row == b.row) {
        if (a.x > b.x) {
            exchange(a, b);
        }
        if (b.x < clip.clip_left || a.x > clip.clip_right) {
            return;
        }
        draw_plane_span(p, a.x < clip.clip_left ? clip.clip_left : a.x, b.x > clip.clip_right ? clip.clip_right : b.x,
                        a.row);
        return;
    }

    const std::int16_t dx = sub16(b.x, a.x);
    const std::int16_t dy = sub16(b.row, a.row);
    if (magnitude(dx) < magnitude(dy)) {
        const std::int32_t step = p.idiv32(shift_left(dx, 10), dy);
        std::int32_t x = shift_left(a.x, 10);
        for (std::int32_t i = 0; i <= dy; ++i) {
            plot_plane_dot(p, narrow16(shift_right_flooring(x, 10)), add16(a.row, i));
            x = wrapping_add(x, step);
        }
        return;
    }
    if (a.x > b.x) {
        exchange(a, b);
    }
    const std::int16_t run = sub16(b.x, a.x);
    const std::int32_t step = p.idiv32(shift_left(sub16(b.row, a.row), 10), run);
    std::int32_t row = shift_left(a.row, 10);
    for (std::int32_t i = 0; i <= run; ++i) {
        plot_plane_dot(p, add16(a.x, i), narrow16(shift_right_flooring(row, 10)));
        row = wrapping_add(row, step);
    }
}

void plot_plane_point(Platform& p, std::int16_t x, std::int16_t y) {
    const PlanePoint dot = map_to_plane(p.state().clip, ScreenPoint{x, y});
    plot_plane_dot(p, dot.x, dot.row);
}

void draw_plane_line_tiled(Platform& p, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                           std::uint16_t tile0, std::uint16_t tile1, std::uint16_t tile2, std::uint16_t tile3) {
    const ClipWindow& clip = p.state().clip;
    const PlanePoint a = map_to_plane(clip, ScreenPoint{x0, y0});
    const PlanePoint b = map_to_plane(clip, ScreenPoint{x1, y1});
    out_charger_mode(p, charger_mode::read_modify_write);
    const std::uint16_t tiles[4] = {tile0, tile1, tile2, tile3};
    for (const std::uint16_t tile : tiles) {
        p.out16(display_port::charger_tile, tile);
    }
    draw_plane_line(p, a.x, a.row, b.x, b.row);
    out_charger_mode(p, charger_mode::off);
}

void draw_plane_polygon_outline(Platform& p, FarPtr polygon, FarPtr colour) {
    out_charger_mode(p, charger_mode::read_modify_write);
    for (std::uint8_t plane = 0; plane < PlaneDrawingState::planes; ++plane) {
        const PlaneDrawingState& tiles = p.state().plane;
        const std::uint16_t tile = colour.is_null() ? tiles.plane_tiles[plane][0]
                                                    : tile_row(tiles, read_dither_level(p, colour, plane),
                                                               read_complement_level(p, colour, plane), 0);
        p.out16(display_port::charger_tile, tile);
    }
    const std::int16_t count = read_vertex_count(p, polygon);
    for (std::int16_t k = 0; k < count; ++k) {
        const std::uint16_t next = k + 1 == count ? 0 : static_cast<std::uint16_t>(k + 1);
        const ClipWindow& clip = p.state().clip;
        const PlanePoint a = map_to_plane(clip, read_vertex(p, polygon, static_cast<std::uint16_t>(k)));
        const PlanePoint b = map_to_plane(clip, read_vertex(p, polygon, next));
        draw_plane_line(p, a.x, a.row, b.x, b.row);
    }
    out_charger_mode(p, charger_mode::off);
}

}  // namespace lumo3d
