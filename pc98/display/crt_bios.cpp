#include "pc98/display/crt_bios.hpp"

#include <cstdio>

#include "pc98/machine.hpp"
#include "pc98/machine_fault.hpp"
#include "pc98/memory_map.hpp"

namespace lumo3d::pc98 {

namespace {

constexpr FarPtr graphics_status = FarPtr::at(memory_map::vector_table_segment, crt_bios::graphics_status_offset);

void set_graphics_status(Machine& m, bool on) {
    const std::uint8_t status = m.memory().read8(graphics_status);
    m.memory().write8(graphics_status, static_cast<std::uint8_t>(on ? status | crt_bios::graphics_on_bit
                                                                    : status & ~crt_bios::graphics_on_bit));
}

void set_graphics_area(Machine& m, std::uint8_t ch) {
    Display& d = m.display();
    switch (ch >> 6) {
        case 1:
            d.gdc().set_area(DisplayArea{16000, 200});
            break;
        case 2:
            d.gdc().set_area(DisplayArea{0, 200});
            break;
        case 3:
            d.gdc().set_area(DisplayArea{0, 400});
            break;
        default:
            break;
    }
    if ((ch >> 6) != 0) {
        d.modes().set_flip_flop_1(flip_flop_1_index::hide_odd_rasters, d.gdc().state().area.rows == 200);
    }
    d.modes().set_flip_flop_1(flip_flop_1_index::monochrome, (ch & 0x20) != 0);
    d.gdc().set_display_bank(static_cast<std::uint8_t>((ch >> 4) & 1));
}

void int18(Machine& m) {
    const std::uint8_t function = m.cpu().ah();
    switch (function) {
        case keyboard_bios::read_key:
        case keyboard_bios::sense_key:
            m.keyboard().bios_call(m);
            break;
        case crt_bios::start_graphics:
            m.display().gdc().set_shown(true);
            set_graphics_status(m, true);
            break;
        case crt_bios::stop_graphics:
            m.display().gdc().set_shown(false);
            set_graphics_status(m, false);
            break;
        case crt_bios::set_graphics_area:
            set_graphics_area(m, m.cpu().ch());
            break;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "INT 18h function %02Xh is not part of this machine", function);
            throw MachineFault(text);
        }
    }
}

}  // namespace

void install_crt_bios(Machine& machine) {
    machine.set_vector(crt_bios::vector,
                       machine.add_system_routine({"CRT BIOS", ReturnBy::iret, RoutineRole::system_service, &int18}));
}

}  // namespace lumo3d::pc98
