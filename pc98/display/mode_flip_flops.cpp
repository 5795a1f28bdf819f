#include "pc98/display/mode_flip_flops.hpp"

namespace lumo3d::pc98 {

void ModeFlipFlops::reset() {
    m_state = State{};
    m_graphics.set_fourth_plane_mapped(false);
}

void ModeFlipFlops::attach(PortBus& bus) {
    bus.attach(mode_port::flip_flop_1, *this);
    bus.attach(mode_port::flip_flop_2, *this);
}

void ModeFlipFlops::set_flip_flop_1(std::uint8_t which, bool value) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (which & 7));
    m_state.flip_flops_1 =
        static_cast<std::uint8_t>(value ? (m_state.flip_flops_1 | bit) : (m_state.flip_flops_1 & ~bit));
}

void ModeFlipFlops::out8(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case mode_port::flip_flop_1:
            set_flip_flop_1(static_cast<std::uint8_t>((value >> 1) & 7), (value & 1) != 0);
            break;
        case mode_port::flip_flop_2:
            if ((value & 0xFE) == 0x00) {  // 00h/01h: colour mode
                m_state.sixteen_colours = (value & 1) != 0;
                m_graphics.set_fourth_plane_mapped(m_state.sixteen_colours);
            }
            break;
        default:
            break;
    }
}

}  // namespace lumo3d::pc98
