#pragma once
// The dither tiles of the display-plane services: 17 levels, 0 to 16, of four rows of one
// 16-bit word whose two bytes are the same. Level k sets 2k of the 32 bits of its four row
// bytes and holds every bit of the level below. complement_tiles (ServiceState) are built
// from these at graphics start: complement[j][r] = dither[16 - j][r] XOR FFFFh.

#include <cstdint>

namespace lumo3d {

inline constexpr std::uint8_t dither_levels = 17;
inline constexpr std::uint16_t max_dither_level = 16;

inline constexpr std::uint16_t dither_tiles[dither_levels][4] = {
    {0x0000, 0x0000, 0x0000, 0x0000},  // 0
    {0x1111, 0x0000, 0x0000, 0x0000},  // 1
    {0x1111, 0x0000, 0x4444, 0x0000},  // 2
    {0x5555, 0x0000, 0x4444, 0x0000},  // 3
    {0x5555, 0x0000, 0x5555, 0x0000},  // 4
    {0x5555, 0x0000, 0x5555, 0x2222},  // 5
    {0x5555, 0x8888, 0x5555, 0x2222},  // 6
    {0x5555, 0x8888, 0x5555, 0xAAAA},  // 7
    {0x5555, 0xAAAA, 0x5555, 0xAAAA},  // 8
    {0x7777, 0xAAAA, 0x5555, 0xAAAA},  // 9
    {0x7777, 0xAAAA, 0xDDDD, 0xAAAA},  // 10
    {0xFFFF, 0xAAAA, 0xDDDD, 0xAAAA},  // 11
    {0xFFFF, 0xAAAA, 0xFFFF, 0xAAAA},  // 12
    {0xFFFF, 0xAAAA, 0xFFFF, 0xBBBB},  // 13
    {0xFFFF, 0xEEEE, 0xFFFF, 0xBBBB},  // 14
    {0xFFFF, 0xEEEE, 0xFFFF, 0xFFFF},  // 15
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},  // 16
};

}  // namespace lumo3d
