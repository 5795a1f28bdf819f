#pragma once
// DitherColour, the colour record the client lays out for the display-plane services: eight
// int16 words, the dither level of planes 0..3, then their complement levels. The tile of
// plane p, row r is dither[level[p]][r] OR complement[complement_level[p]][r].
//
// A level outside 0..16 would index past the tile tables. The services read each level as
// an unsigned 16-bit value and limit it to 16, as the gradient limits its own levels, so a
// negative or too large level draws as level 16.

#include <cstdint>

#include "display/dither_tiles.hpp"
#include "platform/platform.hpp"

namespace lumo3d {

namespace dither_colour_field {
inline constexpr std::uint16_t level = 0;             // 4 x int16
inline constexpr std::uint16_t complement_level = 8;  // 4 x int16
}  // namespace dither_colour_field

inline constexpr std::uint16_t limit_dither_level(std::uint16_t level) {
    return level > max_dither_level ? max_dither_level : level;
}

inline std::uint16_t read_dither_level(Platform& p, FarPtr colour, std::uint8_t plane) {
    return limit_dither_level(p.peek16(colour + dither_colour_field::level + 2u * plane));
}

inline std::uint16_t read_complement_level(Platform& p, FarPtr colour, std::uint8_t plane) {
    return limit_dither_level(p.peek16(colour + dither_colour_field::complement_level + 2u * plane));
}

}  // namespace lumo3d
