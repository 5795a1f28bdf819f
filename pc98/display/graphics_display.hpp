#pragma once
// What the graphics GDC shows and which bank the CPU draws into.
//   port A4h  bit 0: the bank that is displayed, at once (not at the next vertical sync)
//   port A6h  bit 0: the bank that CPU accesses reach (GraphicsMemory)
// The display area is what the CRT BIOS programs into the GDC (INT 18h function 42h): 400
// lines of VRAM rows 0..399, or 200 lines starting at byte 0 (the "lower" half) or at byte
// 16000 (the "upper" half), each row then drawn on two rasters. Whether the graphics are
// shown at all is the GDC's start and stop (INT 18h functions 40h and 41h). At power-on the
// graphics are stopped and the area is 400 lines.
//   port A0h  (read) the GDC's status: bit 5 is set during the vertical sync of each refresh,
//             by the machine's time (pc98/machine_clock.hpp); bit 2 says its command FIFO is
//             empty (always: this GDC takes commands at once).
// A program that waits for the bit to go from 0 to 1 before it flips the displayed bank, as
// programs do against tearing, waits until the picture of the refresh is whole.

#include <cstdint>

#include "pc98/display/graphics_memory.hpp"
#include "pc98/machine_clock.hpp"
#include "pc98/port_bus.hpp"

namespace lumo3d::pc98 {

namespace gdc_port {
inline constexpr std::uint16_t status = 0xA0;
}  // namespace gdc_port

namespace gdc_status {
inline constexpr std::uint8_t fifo_empty = 0x04;
inline constexpr std::uint8_t vertical_retrace = 0x20;
}  // namespace gdc_status

namespace bank_port {
inline constexpr std::uint16_t display = 0xA4;
inline constexpr std::uint16_t drawing = 0xA6;
}  // namespace bank_port

struct DisplayArea {
    std::uint16_t start_byte = 0;  // offset in each plane of the first row shown
    std::uint16_t rows = 400;      // 200: every row on two rasters
    bool operator==(const DisplayArea&) const = default;
};

class GraphicsDisplay final : public PortDevice {
public:
    struct State {
        std::uint8_t display_bank = 0;
        bool shown = false;
        DisplayArea area;
        bool operator==(const State&) const = default;
    };

    GraphicsDisplay(GraphicsMemory& graphics, const MachineClock& clock) : m_graphics(graphics), m_clock(clock) {}

    void reset();
    void attach(PortBus& bus);
    void out8(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in8(std::uint16_t port) override;

    // The GDC commands the CRT BIOS gives.
    void set_shown(bool shown) { m_state.shown = shown; }
    void set_area(DisplayArea area) { m_state.area = area; }
    void set_display_bank(std::uint8_t bank) { m_state.display_bank = bank & 1u; }

    const State& state() const { return m_state; }
    // Back to a state state() gave (Machine::restore).
    void restore(const State& state) { m_state = state; }

private:
    GraphicsMemory& m_graphics;
    const MachineClock& m_clock;
    State m_state;
};

}  // namespace lumo3d::pc98
