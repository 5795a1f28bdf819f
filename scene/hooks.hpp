#pragma once
// The two hooks of the scene pipeline. `polygon_filler` holds the far routine that fills the
// strips of function 73: selector 0 is the flat frame-buffer filler, 1 the outline filler on
// the display planes, anything else the far address of a client routine. `object_drawer`
// holds the routine that draws one model: drawing modes 1 to 4 select the outline recorder,
// every other mode the standard drawer.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

// Function 7.
void set_polygon_filler(Platform& p, std::uint32_t selector);
// Function 10.
void set_drawing_mode(Platform& p, std::int16_t mode);

}  // namespace lumo3d
