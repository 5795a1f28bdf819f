#pragma once
// Functions 16, 17 and 18: the drawing page (port A6h), the display page (port A4h) and one
// entry of the 16-colour analog palette (ports A8h number, AAh green, ACh red, AEh blue, in
// that order). Only the low byte of each argument goes to its port. Pages and palette live
// only in the hardware.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

void set_draw_page(Platform& p, std::uint16_t page);
void set_display_page(Platform& p, std::uint16_t page);
void set_palette_entry(Platform& p, std::uint16_t number, std::uint16_t red, std::uint16_t green, std::uint16_t blue);

}  // namespace lumo3d
