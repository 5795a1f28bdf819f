#pragma once
// The graphic charger (GRCG): a colour in four tile bytes, one per plane, that the CPU's
// accesses to the plane windows apply to all four planes of the drawing bank at once.
//   port 7Ch  mode: bit 7 on, bit 6 read-modify-write (1) or tile write/compare read (0),
//             bits 0-3 leave plane 0-3 out. Every write puts the tile index back to 0.
//   port 7Eh  tile[index], then index = (index + 1) & 3: planes 0, 1, 2, 3 in that order.
// While it is on, the charger takes the windows' page-table entries (GraphicsMemory), so a
// write with the charger off is a plain store with no test on the way.
//   tile write       each enabled plane's byte := its tile, whatever the data
//   read-modify-write each enabled plane: byte := (byte & ~data) | (data & tile)
//   compare read     NOT (OR over enabled planes of (byte XOR tile)): 1 where a dot has the
//                    tile colour on every enabled plane
// Modelled where the hardware sheets are unsure: a read in read-modify-write mode returns
// the plain byte of the plane addressed; in 8-colour mode, with the fourth plane unmapped,
// the charger touches planes 0 to 2 only. A word output to 7Eh loads its low byte; the high
// byte goes to port 7Fh, which the charger does not decode. Only the low 15 address bits
// count, so every window reaches the same byte of each plane.

#include <cstdint>

#include "pc98/display/graphics_memory.hpp"
#include "pc98/memory.hpp"
#include "pc98/port_bus.hpp"

namespace lumo3d::pc98 {

namespace charger_port {
inline constexpr std::uint16_t mode = 0x7C;
inline constexpr std::uint16_t tile = 0x7E;
}  // namespace charger_port

namespace charger_mode {
inline constexpr std::uint8_t on = 0x80;
inline constexpr std::uint8_t read_modify_write = 0x40;
inline constexpr std::uint8_t plane_disable_mask = 0x0F;
}  // namespace charger_mode

class GraphicCharger final : public PortDevice, public MemoryDevice {
public:
    struct State {
        std::uint8_t mode = 0;
        std::uint8_t tiles[GraphicsMemory::planes] = {};
        std::uint8_t tile_index = 0;
        bool operator==(const State&) const = default;
    };

    explicit GraphicCharger(GraphicsMemory& graphics) : m_graphics(graphics) {}

    void reset();
    void attach(PortBus& bus);

    // Ports 7Ch and 7Eh.
    void out8(std::uint16_t port, std::uint8_t value) override;
    void out16(std::uint16_t port, std::uint16_t value) override;

    // CPU accesses to the plane windows while the charger is on.
    std::uint8_t read8(LinearAddress address) override;
    void write8(LinearAddress address, std::uint8_t value) override;

    const State& state() const { return m_state; }
    // Back to a state state() gave (Machine::restore).
    void restore(const State& state) { m_state = state; }
    bool on() const { return (m_state.mode & charger_mode::on) != 0; }

private:
    bool plane_enabled(std::uint8_t plane) const;

    GraphicsMemory& m_graphics;
    State m_state;
};

}  // namespace lumo3d::pc98
