#pragma once
// The routines behind the two hooks, as both builds of the resident reach them through their
// entries (routine_address): an object drawer takes no arguments; a polygon filler takes two
// far pointers on the stack (the polygon, then its colour) above the return address. A routine
// that is not built yet is null here, and its entry returns at once.

#include "display/plane_lines.hpp"
#include "platform/platform.hpp"
#include "raster/flat_filler.hpp"
#include "scene/object_drawer.hpp"
#include "scene/outline_drawer.hpp"

namespace lumo3d {

using DrawerBody = void (*)(Platform& p);
using FillerBody = void (*)(Platform& p, FarPtr polygon, FarPtr colour);

inline constexpr DrawerBody draw_object_body = &draw_object;
inline constexpr DrawerBody draw_object_outlines_body = &draw_object_outlines;
inline constexpr FillerBody fill_flat_polygon_body = &fill_flat_polygon;
inline constexpr FillerBody draw_plane_polygon_outline_body = &draw_plane_polygon_outline;

}  // namespace lumo3d
