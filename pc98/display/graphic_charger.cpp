#include "pc98/display/graphic_charger.hpp"

namespace lumo3d::pc98 {

namespace {

// The plane a window address belongs to: A8000h 0, B0000h 1, B8000h 2, E0000h 3.
std::uint8_t plane_of(LinearAddress address) {
    return static_cast<std::uint8_t>(((address.value >> 15) + 3) & 3);
}

std::uint32_t offset_in_plane(LinearAddress address) {
    return address.value & (GraphicsMemory::plane_bytes - 1);
}

}  // namespace

void GraphicCharger::reset() {
    m_state = State{};
    m_graphics.set_charger(nullptr);
}

void GraphicCharger::attach(PortBus& bus) {
    bus.attach(charger_port::mode, *this);
    bus.attach(charger_port::tile, *this);
}

void GraphicCharger::out8(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case charger_port::mode:
            m_state.mode = value;
            m_state.tile_index = 0;
            m_graphics.set_charger(on() ? this : nullptr);
            break;
        case charger_port::tile:
            m_state.tiles[m_state.tile_index] = value;
            m_state.tile_index = static_cast<std::uint8_t>((m_state.tile_index + 1) & 3);
            break;
        default:
            break;
    }
}

void GraphicCharger::out16(std::uint16_t port, std::uint16_t value) {
    out8(port, static_cast<std::uint8_t>(value));
}

bool GraphicCharger::plane_enabled(std::uint8_t plane) const {
    if (plane == 3 && !m_graphics.state().fourth_plane_mapped) {
        return false;
    }
    return (m_state.mode & (1u << plane)) == 0;
}

std::uint8_t GraphicCharger::read8(LinearAddress address) {
    const std::uint32_t offset = offset_in_plane(address);
    if ((m_state.mode & charger_mode::read_modify_write) != 0) {
        return m_graphics.drawing_plane(plane_of(address))[offset];
    }
    std::uint8_t differences = 0;
    for (std::uint8_t p = 0; p < GraphicsMemory::planes; ++p) {
        if (plane_enabled(p)) {
            differences =
                static_cast<std::uint8_t>(differences | (m_graphics.drawing_plane(p)[offset] ^ m_state.tiles[p]));
        }
    }
    return static_cast<std::uint8_t>(~differences);
}

void GraphicCharger::write8(LinearAddress address, std::uint8_t value) {
    const std::uint32_t offset = offset_in_plane(address);
    const bool read_modify_write = (m_state.mode & charger_mode::read_modify_write) != 0;
    for (std::uint8_t p = 0; p < GraphicsMemory::planes; ++p) {
        if (!plane_enabled(p)) {
            continue;
        }
        std::uint8_t& byte = m_graphics.drawing_plane(p)[offset];
        byte = read_modify_write ? static_cast<std::uint8_t>((byte & ~value) | (value & m_state.tiles[p]))
                                 : m_state.tiles[p];
    }
}

}  // namespace lumo3d::pc98
