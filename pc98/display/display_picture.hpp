#pragma once
// The graphics screen as the monitor shows it, 640 x 400: the displayed bank's planes in the
// current colour mode through the palette, each level shown as level x 17 (0 to 255).
//   400-line area: VRAM row r on raster r, rows from the area's start byte.
//   200-line area: VRAM row r on raster 2r; raster 2r + 1 repeats it while the 200-line
//                  flip-flop of port 68h was last written 08h and is black after 09h.
// Stopped graphics (INT 18h function 41h, and at power-on) show black. Byte offsets wrap
// within the 32 KB plane, as the GDC's addresses do. The text screen is not drawn.

#include <cstdint>

#include "pc98/display/display.hpp"
#include "pc98/display/rgb_image.hpp"

namespace lumo3d::pc98 {

inline constexpr std::uint32_t screen_width = 640;
inline constexpr std::uint32_t screen_rasters = 400;

// The 8-bit colour of a colour code in the current mode and palette.
Rgb palette_colour(const Display& display, std::uint8_t code);

RgbImage render_displayed_page(const Display& display);

}  // namespace lumo3d::pc98
