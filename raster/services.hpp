#pragma once
// The rasterizer services of interrupt 7Ah: their block layouts, read field by field.

#include "raster/flat_filler.hpp"
#include "raster/frame_transfer.hpp"
#include "raster/texture_filler.hpp"
#include "resident/service_table.hpp"

namespace lumo3d::raster_services {

// 22: +0 ScreenPolygon, +4 colour byte.
inline void fill_flat_polygon(Platform& p, FarPtr block) {
    lumo3d::fill_flat_polygon(p, p.peek_far(block), p.peek_far(block + 4));
}

// 100, 101: no block.
inline void transfer_frame(Platform& p, FarPtr) {
    lumo3d::transfer_frame(p);
}
inline void clear_frame(Platform& p, FarPtr) {
    lumo3d::clear_frame(p);
}

// 102: +0 TextureDescriptor, +4 ScreenPolygon, +8 TexCoordList.
inline void fill_textured_polygon(Platform& p, FarPtr block) {
    lumo3d::fill_textured_polygon(p, p.peek_far(block), p.peek_far(block + 4), p.peek_far(block + 8));
}

constexpr void add_to(ServiceTableBuilder& table) {
    table.fill(ServiceFunction::fill_flat_polygon, &fill_flat_polygon);
    table.fill(ServiceFunction::transfer_frame, &transfer_frame);
    table.fill(ServiceFunction::clear_frame, &clear_frame);
    table.fill(ServiceFunction::fill_textured_polygon, &fill_textured_polygon);
}

}  // namespace lumo3d::raster_services
