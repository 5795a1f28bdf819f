#pragma once
// The display services of interrupt 7Ah: their block layouts, read field by field.

#include "display/clear_planes.hpp"
#include "display/graphics_mode.hpp"
#include "display/pages_and_palette.hpp"
#include "display/plane_fill.hpp"
#include "display/plane_lines.hpp"
#include "display/plane_span.hpp"
#include "display/set_clip_window.hpp"
#include "fixmath/vector_types.hpp"
#include "resident/service_table.hpp"

namespace lumo3d::display_services {

// 14, 15, 20: no block.
inline void start_graphics(Platform& p, FarPtr) {
    lumo3d::start_graphics(p);
}
inline void clear_planes(Platform& p, FarPtr) {
    lumo3d::clear_planes(p);
}
inline void stop_graphics(Platform& p, FarPtr) {
    lumo3d::stop_graphics(p);
}

// 16, 17: +0 page.
inline void set_draw_page(Platform& p, FarPtr block) {
    lumo3d::set_draw_page(p, p.peek16(block));
}
inline void set_display_page(Platform& p, FarPtr block) {
    lumo3d::set_display_page(p, p.peek16(block));
}

// 18: +0 number, +2 red, +4 green, +6 blue.
inline void set_palette_entry(Platform& p, FarPtr block) {
    lumo3d::set_palette_entry(p, p.peek16(block), p.peek16(block + 2), p.peek16(block + 4), p.peek16(block + 6));
}

// 19: +0 x_a, +2 y_a, +4 x_b, +6 y_b.
inline void set_clip_window(Platform& p, FarPtr block) {
    lumo3d::set_clip_window(p, peek_s16(p, block), peek_s16(p, block + 2), peek_s16(p, block + 4),
                            peek_s16(p, block + 6));
}

// 21: +0 x, +2 y.
inline void plot_plane_point(Platform& p, FarPtr block) {
    lumo3d::plot_plane_point(p, peek_s16(p, block), peek_s16(p, block + 2));
}

// 33: +0 x0, +2 y0, +4 x1, +6 y1, +8 .. +E the tile words of planes 0..3.
inline void draw_plane_line_tiled(Platform& p, FarPtr block) {
    lumo3d::draw_plane_line_tiled(p, peek_s16(p, block), peek_s16(p, block + 2), peek_s16(p, block + 4),
                                  peek_s16(p, block + 6), p.peek16(block + 8), p.peek16(block + 10),
                                  p.peek16(block + 12), p.peek16(block + 14));
}

// 60: +0 pattern.
inline void set_span_pattern(Platform& p, FarPtr block) {
    lumo3d::set_span_pattern(p, p.peek16(block));
}

// 72: +0, +2 one corner, +4, +6 the opposite corner, +8 DitherColour or null.
inline void fill_plane_rectangle(Platform& p, FarPtr block) {
    lumo3d::fill_plane_rectangle(p, peek_s16(p, block), peek_s16(p, block + 2), peek_s16(p, block + 4),
                                 peek_s16(p, block + 6), p.peek_far(block + 8));
}

// 73: +0 ScreenPolygon, +4 eight gradient levels.
inline void fill_plane_gradient(Platform& p, FarPtr block) {
    lumo3d::fill_plane_gradient(p, p.peek_far(block), p.peek_far(block + 4));
}

constexpr void add_to(ServiceTableBuilder& table) {
    table.fill(ServiceFunction::start_graphics, &start_graphics);
    table.fill(ServiceFunction::clear_planes, &clear_planes);
    table.fill(ServiceFunction::set_draw_page, &set_draw_page);
    table.fill(ServiceFunction::set_display_page, &set_display_page);
    table.fill(ServiceFunction::set_palette_entry, &set_palette_entry);
    table.fill(ServiceFunction::set_clip_window, &set_clip_window);
    table.fill(ServiceFunction::stop_graphics, &stop_graphics);
    table.fill(ServiceFunction::plot_plane_point, &plot_plane_point);
    table.fill(ServiceFunction::draw_plane_line_tiled, &draw_plane_line_tiled);
    table.fill(ServiceFunction::set_span_pattern, &set_span_pattern);
    table.fill(ServiceFunction::fill_plane_rectangle, &fill_plane_rectangle);
    table.fill(ServiceFunction::fill_plane_gradient, &fill_plane_gradient);
}

}  // namespace lumo3d::display_services
