#pragma once
// The client's frame buffer: 320 columns by 200 rows, one byte per pixel, row after row, pixel
// (X, Y) at the pointer's offset + Y * 320 + X in 16-bit offset arithmetic, so the 64,000
// bytes lie in the pointer's segment. The fillers write colour and texel bytes unchanged; the
// transfer to the display planes gives a byte its two dots.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

inline constexpr std::int16_t frame_columns = 320;
inline constexpr std::int16_t frame_rows = 200;
inline constexpr std::int16_t frame_last_column = frame_columns - 1;
inline constexpr std::int16_t frame_last_row = frame_rows - 1;
inline constexpr std::uint16_t frame_bytes = static_cast<std::uint16_t>(frame_columns * frame_rows);

// The screen is a field of 640 x 400 units with its origin at the centre and y up.
inline constexpr std::int32_t frame_half_width_units = 320;
inline constexpr std::int32_t frame_half_height_units = 200;

inline FarPtr frame_row(FarPtr frame, std::int16_t row) {
    return frame + static_cast<std::uint32_t>(static_cast<std::uint16_t>(row * frame_columns));
}

}  // namespace lumo3d
