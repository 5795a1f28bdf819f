#pragma once
// The rasterizer services of interrupt 7Ah: their block layouts, read field by field.

#include "raster/frame_transfer.hpp"
#include "resident/service_table.hpp"

namespace lumo3d::raster_services {

// 100, 101: no block.
inline void transfer_frame(Platform& p, FarPtr) { lumo3d::transfer_frame(p); }
inline void clear_frame(Platform& p, FarPtr) { lumo3d::clear_frame(p); }

constexpr void add_to(ServiceTable& table) {
    table.entries[100] = &transfer_frame;
    table.entries[101] = &clear_frame;
}

}  // namespace lumo3d::raster_services
