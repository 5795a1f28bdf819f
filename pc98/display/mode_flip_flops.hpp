#pragma once
// The display's mode flip-flops. Each output sets one flip-flop: bit 0 is its value, the
// bits above say which one.
//   port 68h (mode flip-flop 1), flip-flop = bits 3-1: 0 attribute bit 4, 1 colour/monochrome,
//            2 80/40 columns, 3 font, 4 200-line graphics: 08h shows the odd rasters (each
//            row drawn twice), 09h leaves them black; 5 KCG mode, 6 memory switch write,
//            7 display off/on.
//   port 6Ah (mode flip-flop 2): 00h/01h 8/16 colours; 16 colours map the fourth plane at
//            E000h and select the analog palette. Its other commands (EGC, 256 colours,
//            plasma, GDC clock) are not part of this machine and change nothing.
// Only the 200-line raster and the colour mode change what the machine shows or maps; the
// other flip-flops of port 68h are kept so that a program can see them set.

#include <cstdint>

#include "pc98/display/graphics_memory.hpp"
#include "pc98/port_bus.hpp"

namespace lumo3d::pc98 {

namespace mode_port {
inline constexpr std::uint16_t flip_flop_1 = 0x68;
inline constexpr std::uint16_t flip_flop_2 = 0x6A;
}  // namespace mode_port

namespace flip_flop_1_index {
inline constexpr std::uint8_t monochrome = 1;
inline constexpr std::uint8_t hide_odd_rasters = 4;  // 08h off, 09h on
}  // namespace flip_flop_1_index

class ModeFlipFlops final : public PortDevice {
public:
    struct State {
        std::uint8_t flip_flops_1 = 0;  // bit n = value of flip-flop n of port 68h
        bool sixteen_colours = false;
        bool operator==(const State&) const = default;
    };

    explicit ModeFlipFlops(GraphicsMemory& graphics) : m_graphics(graphics) {}

    void reset();
    void attach(PortBus& bus);
    void out8(std::uint16_t port, std::uint8_t value) override;

    // Set by the CRT BIOS as well, which writes the flip-flops itself.
    void set_flip_flop_1(std::uint8_t which, bool value);

    bool flip_flop_1(std::uint8_t which) const { return (m_state.flip_flops_1 >> (which & 7)) & 1u; }
    bool hide_odd_rasters() const { return flip_flop_1(flip_flop_1_index::hide_odd_rasters); }
    bool sixteen_colours() const { return m_state.sixteen_colours; }
    const State& state() const { return m_state; }
    // Back to a state state() gave (Machine::restore).
    void restore(const State& state) { m_state = state; }

private:
    GraphicsMemory& m_graphics;
    State m_state;
};

}  // namespace lumo3d::pc98
