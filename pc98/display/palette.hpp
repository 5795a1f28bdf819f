#pragma once
// The colour palettes. Both exist in the hardware; the colour mode (port 6Ah) chooses which
// one the palette ports reach and the display uses.
//   16 colours, analog: A8h entry number (low 4 bits), then AAh green, ACh red, AEh blue,
//            4-bit levels (0-15) of the entry last numbered; the number does not advance.
//   8 colours, digital: A8h, AAh, ACh, AEh each hold two entries of 3 bits (bit 0 blue,
//            bit 1 red, bit 2 green): A8h entries 7 (bits 2-0) and 3 (bits 6-4), AAh 5 and 1,
//            ACh 6 and 2, AEh 4 and 0; on the screen a bit is off or at full level.
// At reset both hold what the BIOS leaves there: the analog entries 0 black, 1 to 7 the
// eight colours at level 7, 8 grey at level 4 and 9 to 15 at level 15; the digital ones
// entry n = colour n (A8h 37h, AAh 15h, ACh 26h, AEh 04h).

#include <cstdint>

#include "pc98/display/mode_flip_flops.hpp"
#include "pc98/port_bus.hpp"

namespace lumo3d::pc98 {

namespace palette_port {
inline constexpr std::uint16_t number = 0xA8;
inline constexpr std::uint16_t green = 0xAA;
inline constexpr std::uint16_t red = 0xAC;
inline constexpr std::uint16_t blue = 0xAE;
}  // namespace palette_port

// Levels 0 to 15 of the three guns.
struct ColourLevels {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const ColourLevels&) const = default;
};

class Palette final : public PortDevice {
public:
    static constexpr std::uint8_t entries = 16;
    static constexpr std::uint8_t max_level = 15;

    struct State {
        std::uint8_t number = 0;
        ColourLevels analog[entries] = {};
        std::uint8_t digital[4] = {};  // ports A8h, AAh, ACh, AEh
        bool operator==(const State&) const = default;
    };

    explicit Palette(const ModeFlipFlops& modes) : m_modes(modes) { reset(); }

    void reset();
    void attach(PortBus& bus);
    void out8(std::uint16_t port, std::uint8_t value) override;

    // The levels a colour code shows in the current colour mode: in 8-colour mode the code's
    // low three bits through the digital palette, each gun 0 or 15.
    ColourLevels levels(std::uint8_t code) const;
    const State& state() const { return m_state; }
    // Back to a state state() gave (Machine::restore).
    void restore(const State& state) { m_state = state; }

private:
    const ModeFlipFlops& m_modes;
    State m_state;
};

}  // namespace lumo3d::pc98
