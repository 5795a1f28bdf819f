#include "resident/dos_calls.hpp"

namespace lumo3d {

namespace {

constexpr std::uint8_t dos_interrupt = 0x21;
constexpr std::uint8_t write_handle = 0x40;  // the function of interrupt 21h (AH)

}  // namespace

Registers dos_call(Platform& p, std::uint8_t function, std::uint8_t al, Registers r) {
    r.ax = static_cast<std::uint16_t>(function << 8 | al);
    p.int86(dos_interrupt, r);
    return r;
}

void dos_write_stdout(Platform& p, FarPtr bytes, std::uint16_t count) {
    Registers r;
    r.bx = 1;
    r.cx = count;
    r.ds = bytes.segment;
    r.dx = bytes.offset;
    dos_call(p, write_handle, 0, r);
}

}  // namespace lumo3d
