#pragma once
// The PC-9801 display hardware as one part of the machine: the graphics VRAM with its two
// banks, the graphic charger, the mode flip-flops, the palettes and the graphics GDC, whose
// vertical sync follows the machine's clock. The parts are small devices of their own; this
// class builds and wires them.

#include "pc98/display/graphic_charger.hpp"
#include "pc98/display/graphics_display.hpp"
#include "pc98/display/graphics_memory.hpp"
#include "pc98/display/mode_flip_flops.hpp"
#include "pc98/display/palette.hpp"
#include "pc98/machine_clock.hpp"
#include "pc98/memory.hpp"
#include "pc98/port_bus.hpp"

namespace lumo3d::pc98 {

class Display {
public:
    Display(Memory& memory, const MachineClock& clock)
        : m_graphics(memory),
          m_charger(m_graphics),
          m_modes(m_graphics),
          m_palette(m_modes),
          m_gdc(m_graphics, clock) {}
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    void attach(PortBus& bus) {
        m_charger.attach(bus);
        m_modes.attach(bus);
        m_palette.attach(bus);
        m_gdc.attach(bus);
    }
    // Power-on: the planes cleared, bank 0, charger off, 8 colours, graphics stopped.
    void reset() {
        m_graphics.reset();
        m_charger.reset();
        m_modes.reset();
        m_palette.reset();
        m_gdc.reset();
    }

    // The devices' states and the planes, kept to be put back (Machine::restore).
    struct Saved {
        GraphicsMemory::Saved graphics;
        GraphicCharger::State charger;
        ModeFlipFlops::State modes;
        Palette::State palette;
        GraphicsDisplay::State gdc;
    };
    Saved save() const {
        return Saved{m_graphics.save(), m_charger.state(), m_modes.state(), m_palette.state(), m_gdc.state()};
    }
    void restore(const Saved& saved) {
        m_graphics.restore(saved.graphics);
        m_charger.restore(saved.charger);
        m_modes.restore(saved.modes);
        m_palette.restore(saved.palette);
        m_gdc.restore(saved.gdc);
    }

    GraphicsMemory& graphics() { return m_graphics; }
    const GraphicsMemory& graphics() const { return m_graphics; }
    GraphicCharger& charger() { return m_charger; }
    const GraphicCharger& charger() const { return m_charger; }
    ModeFlipFlops& modes() { return m_modes; }
    const ModeFlipFlops& modes() const { return m_modes; }
    Palette& palette() { return m_palette; }
    const Palette& palette() const { return m_palette; }
    GraphicsDisplay& gdc() { return m_gdc; }
    const GraphicsDisplay& gdc() const { return m_gdc; }

private:
    GraphicsMemory m_graphics;
    GraphicCharger m_charger;
    ModeFlipFlops m_modes;
    Palette m_palette;
    GraphicsDisplay m_gdc;
};

}  // namespace lumo3d::pc98
