#include "pc98/display/palette.hpp"

namespace lumo3d::pc98 {

namespace {

// Each digital register's two entries: the one in bits 2-0, the one in bits 6-4.
constexpr std::uint8_t digital_low_entry[4] = {7, 5, 6, 4};
constexpr std::uint8_t digital_high_entry[4] = {3, 1, 2, 0};

std::uint8_t digital_register(std::uint16_t port) {
    return static_cast<std::uint8_t>((port - palette_port::number) / 2);
}

}  // namespace

void Palette::reset() {
    m_state = State{};
    for (std::uint8_t n = 1; n < entries; ++n) {
        const std::uint8_t level = n == 8 ? 4 : n < 8 ? 7 : max_level;
        const bool grey = n == 8;
        m_state.analog[n] = ColourLevels{static_cast<std::uint8_t>(grey || (n & 2) ? level : 0),
                                         static_cast<std::uint8_t>(grey || (n & 4) ? level : 0),
                                         static_cast<std::uint8_t>(grey || (n & 1) ? level : 0)};
    }
    for (std::uint8_t r = 0; r < 4; ++r) {
        m_state.digital[r] = static_cast<std::uint8_t>(digital_high_entry[r] << 4 | digital_low_entry[r]);
    }
}

void Palette::attach(PortBus& bus) {
    for (const std::uint16_t port :
         {palette_port::number, palette_port::green, palette_port::red, palette_port::blue}) {
        bus.attach(port, *this);
    }
}

void Palette::out8(std::uint16_t port, std::uint8_t value) {
    if (!m_modes.sixteen_colours()) {
        if (port == palette_port::number || port == palette_port::green || port == palette_port::red ||
            port == palette_port::blue) {
            m_state.digital[digital_register(port)] = static_cast<std::uint8_t>(value & 0x77);
        }
        return;
    }
    const std::uint8_t level = static_cast<std::uint8_t>(value & max_level);
    ColourLevels& entry = m_state.analog[m_state.number];
    switch (port) {
        case palette_port::number:
            m_state.number = static_cast<std::uint8_t>(value & (entries - 1));
            break;
        case palette_port::green:
            entry.green = level;
            break;
        case palette_port::red:
            entry.red = level;
            break;
        case palette_port::blue:
            entry.blue = level;
            break;
        default:
            break;
    }
}

ColourLevels Palette::levels(std::uint8_t code) const {
    if (m_modes.sixteen_colours()) {
        return m_state.analog[code & (entries - 1)];
    }
    const std::uint8_t entry = code & 7;
    std::uint8_t bits = 0;
    for (std::uint8_t r = 0; r < 4; ++r) {
        if (digital_low_entry[r] == entry) {
            bits = m_state.digital[r] & 7;
        } else if (digital_high_entry[r] == entry) {
            bits = (m_state.digital[r] >> 4) & 7;
        }
    }
    const auto gun = [bits](std::uint8_t bit) { return static_cast<std::uint8_t>((bits & bit) ? max_level : 0); };
    return ColourLevels{gun(2), gun(4), gun(1)};
}

}  // namespace lumo3d::pc98
