#pragma once
// The display hardware as the service drives it: port numbers, the graphic charger's modes,
// the plane segments, and the one rule for the charger's mode port: every output to it is
// made with maskable interrupts disabled for that output alone.

#include <cstdint>

#include "platform/platform.hpp"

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

// Writes the charger's mode port with interrupts masked for that output alone; afterwards
// the interrupt flag is as it was (pushf; cli; out; popf).
inline void out_charger_mode(Platform& p, std::uint8_t mode) {
    const bool were_enabled = p.interrupts_enabled();
    p.disable_interrupts();
    p.out8(display_port::charger_mode, mode);
    if (were_enabled) {
        p.enable_interrupts();
    }
}

}  // namespace lumo3d
