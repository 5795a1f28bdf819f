#include "pc98/display/graphics_display.hpp"

namespace lumo3d::pc98 {

void GraphicsDisplay::reset() {
    m_state = State{};
    m_graphics.set_drawing_bank(0);
}

void GraphicsDisplay::attach(PortBus& bus) {
    bus.attach(gdc_port::status, *this);
    bus.attach(bank_port::display, *this);
    bus.attach(bank_port::drawing, *this);
}

void GraphicsDisplay::out8(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case bank_port::display:
            set_display_bank(value);
            break;
        case bank_port::drawing:
            m_graphics.set_drawing_bank(value);
            break;
        default:
            break;
    }
}

}  // namespace lumo3d::pc98

namespace lumo3d::pc98 {

std::uint8_t GraphicsDisplay::in8(std::uint16_t port) {
    if (port != gdc_port::status) {
        return 0xFF;
    }
    return static_cast<std::uint8_t>(gdc_status::fifo_empty |
                                     (m_clock.in_vertical_sync() ? gdc_status::vertical_retrace : 0));
}

}  // namespace lumo3d::pc98
