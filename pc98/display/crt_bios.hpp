#pragma once
// The CRT BIOS on interrupt 18h, as far as graphics go:
//   AH = 40h  start the graphics display; sets bit 7 of 0000:054Ch
//   AH = 41h  stop it; clears that bit
//   AH = 42h  the display area from CH: bits 7-6 01 = 200 lines from byte 16000 ("upper"),
//             10 = 200 lines from byte 0 ("lower"), 11 = 400 lines, 00 = left as it was;
//             bit 5 monochrome, bit 4 the display bank. A 200-line area is shown the way
//             this BIOS leaves a 400-line monitor, every other raster black (as if 09h went
//             to port 68h); a 400-line area shows every raster (08h).
// No register comes back changed. The keyboard functions 00h and 01h go to the keyboard
// (pc98/keyboard.hpp). Other functions of interrupt 18h (the rest of the keyboard, the text
// screen) are not part of this machine: calling one is a machine fault.

#include <cstdint>

namespace lumo3d::pc98 {

class Machine;

namespace crt_bios {
inline constexpr std::uint8_t vector = 0x18;
inline constexpr std::uint8_t start_graphics = 0x40;
inline constexpr std::uint8_t stop_graphics = 0x41;
inline constexpr std::uint8_t set_graphics_area = 0x42;
// 0000:054Ch, bit 7 set while the graphics display is on.
inline constexpr std::uint16_t graphics_status_offset = 0x054C;
inline constexpr std::uint8_t graphics_on_bit = 0x80;
}  // namespace crt_bios

void install_crt_bios(Machine& machine);

}  // namespace lumo3d::pc98
