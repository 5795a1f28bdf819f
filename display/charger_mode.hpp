#pragma once
// The one rule for the graphic charger's mode port: every output to it is made with maskable
// interrupts disabled for that output alone.

#include <cstdint>

#include "display/display_ports.hpp"
#include "platform/platform.hpp"

namespace lumo3d {

// Writes the charger's mode port with interrupts masked for that output alone; afterwards
// the interrupt flag is as it was (pushf; cli; out; popf).
inline void out_charger_mode(Platform& p, std::uint8_t mode) {
    const bool were_enabled = p.interrupts_enabled();
    p.disable_interrupts();
    p.out8(display_port::charger_mode, mode);
    if (were_enabled) {
        p.enable_interrupts();
    }
}

}  // namespace lumo3d
