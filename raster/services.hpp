#pragma once
// The frame-buffer fillers as services of interrupt 7Ah: their block layouts, read field by
// field.

#include "raster/flat_filler.hpp"
#include "raster/texture_filler.hpp"
#include "resident/service_table.hpp"

namespace lumo3d::raster_services {

// 22: +0 ScreenPolygon, +4 colour byte.
inline void fill_flat_polygon(Platform& p, FarPtr block) {
    lumo3d::fill_flat_polygon(p, p.peek_far(block), p.peek_far(block + 4));
}

// 102: +0 TextureDescriptor, +4 ScreenPolygon, +8 TexCoordList.
inline void fill_textured_polygon(Platform& p, FarPtr block) {
    lumo3d::fill_textured_polygon(p, p.peek_far(block), p.peek_far(block + 4), p.peek_far(block + 8));
}

constexpr void add_to(ServiceTable& table) {
    table.entries[22] = &fill_flat_polygon;
    table.entries[102] = &fill_textured_polygon;
}

}  // namespace lumo3d::raster_services
