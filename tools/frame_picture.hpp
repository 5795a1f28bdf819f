#pragma once
// The service's frame buffer as a picture, 640 x 200: frame byte (X, Y) gives the dots
// (2X, Y) from its low nibble and (2X + 1, Y) from its high nibble, as the transfer to the
// display planes does, each colour code in the display's current palette (level x 17).

#include "pc98/display/display.hpp"
#include "pc98/display/rgb_image.hpp"
#include "pc98/memory.hpp"

namespace lumo3d::tools {

inline constexpr std::uint32_t frame_picture_width = 640;
inline constexpr std::uint32_t frame_picture_height = 200;

// The 64,000 bytes from `frame` on, offsets wrapping within its segment.
pc98::RgbImage render_frame_buffer(const pc98::Memory& memory, pc98::FarPtr frame, const pc98::Display& display);

}  // namespace lumo3d::tools
