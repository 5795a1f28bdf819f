// The DOS calls only the installer makes: in their own file, which LUMO3D.COM keeps with the
// installer's code, out of the resident image (resident/dos/lumo3d.ld).

#include "resident/dos_calls.hpp"

namespace lumo3d {

namespace {

// The functions of interrupt 21h the installer calls (AH).
namespace dos_function {
constexpr std::uint8_t set_vector = 0x25;
constexpr std::uint8_t keep_resident = 0x31;  // terminate and stay resident
constexpr std::uint8_t get_vector = 0x35;
constexpr std::uint8_t close_handle = 0x3E;
constexpr std::uint8_t free_block = 0x49;
constexpr std::uint8_t exit_with_code = 0x4C;
}  // namespace dos_function

}  // namespace

FarPtr dos_get_vector(Platform& p, std::uint8_t vector) {
    const Registers r = dos_call(p, dos_function::get_vector, vector);
    return FarPtr::at(r.es, r.bx);
}

void dos_set_vector(Platform& p, std::uint8_t vector, FarPtr routine) {
    Registers r;
    r.ds = routine.segment;
    r.dx = routine.offset;
    dos_call(p, dos_function::set_vector, vector, r);
}

std::uint16_t dos_free_block(Platform& p, std::uint16_t segment) {
    Registers r;
    r.es = segment;
    r = dos_call(p, dos_function::free_block, 0, r);
    return r.carry() ? r.ax : 0;
}

void dos_close_handle(Platform& p, std::uint16_t handle) {
    Registers r;
    r.bx = handle;
    dos_call(p, dos_function::close_handle, 0, r);
}

void dos_keep_resident(Platform& p, std::uint8_t exit_code, std::uint16_t paragraphs) {
    Registers r;
    r.dx = paragraphs;
    dos_call(p, dos_function::keep_resident, exit_code, r);
}

void dos_exit(Platform& p, std::uint8_t exit_code) {
    dos_call(p, dos_function::exit_with_code, exit_code);
}

}  // namespace lumo3d
