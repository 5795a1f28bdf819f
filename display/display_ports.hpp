#pragma once
// The display hardware as the service drives it: port numbers, the graphic charger's modes
// and the plane segments (the rule for writing the mode port is display/charger_mode.hpp).

#include <cstdint>

namespace lumo3d {

namespace display_port {
inline constexpr std::uint16_t mode_flip_flop = 0x68;
inline constexpr std::uint16_t colour_mode = 0x6A;
inline constexpr std::uint16_t charger_mode = 0x7C;
inline constexpr std::uint16_t charger_tile = 0x7E;
inline constexpr std::uint16_t display_page = 0xA4;
inline constexpr std::uint16_t draw_page = 0xA6;
inline constexpr std::uint16_t palette_number = 0xA8;
inline constexpr std::uint16_t palette_green = 0xAA;
inline constexpr std::uint16_t palette_red = 0xAC;
inline constexpr std::uint16_t palette_blue = 0xAE;
}  // namespace display_port

namespace charger_mode {
inline constexpr std::uint8_t off = 0x00;
inline constexpr std::uint8_t tile_write = 0x80;
inline constexpr std::uint8_t read_modify_write = 0xC0;
}  // namespace charger_mode

namespace plane_segment {
inline constexpr std::uint16_t plane0 = 0xA800;
inline constexpr std::uint16_t plane1 = 0xB000;  // the charger's writes all go here
inline constexpr std::uint16_t plane2 = 0xB800;
inline constexpr std::uint16_t plane3 = 0xE000;
}  // namespace plane_segment

inline constexpr std::uint16_t plane_row_bytes = 80;  // 640 dots

}  // namespace lumo3d
