#include "resident/dos_calls.hpp"

namespace lumo3d {

namespace {

constexpr std::uint8_t dos_interrupt = 0x21;

// The functions of interrupt 21h the resident calls (AH).
namespace dos_function {
constexpr std::uint8_t set_vector = 0x25;
constexpr std::uint8_t keep_resident = 0x31;  // terminate and stay resident
constexpr std::uint8_t get_vector = 0x35;
constexpr std::uint8_t write_handle = 0x40;
constexpr std::uint8_t free_block = 0x49;
constexpr std::uint8_t exit_with_code = 0x4C;
}  // namespace dos_function

Registers call(Platform& p, std::uint8_t function, std::uint8_t al, Registers r = {}) {
    r.ax = static_cast<std::uint16_t>(function << 8 | al);
    p.int86(dos_interrupt, r);
    return r;
}

}  // namespace

FarPtr dos_get_vector(Platform& p, std::uint8_t vector) {
    const Registers r = call(p, dos_function::get_vector, vector);
    return FarPtr::at(r.es, r.bx);
}

void dos_set_vector(Platform& p, std::uint8_t vector, FarPtr routine) {
    Registers r;
    r.ds = routine.segment;
    r.dx = routine.offset;
    call(p, dos_function::set_vector, vector, r);
}

std::uint16_t dos_free_block(Platform& p, std::uint16_t segment) {
    Registers r;
    r.es = segment;
    r = call(p, dos_function::free_block, 0, r);
    return r.carry() ? r.ax : 0;
}

void dos_write_stdout(Platform& p, FarPtr bytes, std::uint16_t count) {
    Registers r;
    r.bx = 1;
    r.cx = count;
    r.ds = bytes.segment;
    r.dx = bytes.offset;
    call(p, dos_function::write_handle, 0, r);
}

void dos_keep_resident(Platform& p, std::uint8_t exit_code, std::uint16_t paragraphs) {
    Registers r;
    r.dx = paragraphs;
    call(p, dos_function::keep_resident, exit_code, r);
}

void dos_exit(Platform& p, std::uint8_t exit_code) {
    call(p, dos_function::exit_with_code, exit_code);
}

}  // namespace lumo3d
