#pragma once
// A record of what the machine did that the outside world could observe: port outputs with
// the interrupt flag at that moment, and calls of BIOS, DOS and expanded-memory services with
// the registers on entry. The display code is tested against it, because the order of what
// the service writes is part of its contract.

#include <cstdint>
#include <string>
#include <variant>

#include "pc98/registers.hpp"

namespace lumo3d::pc98 {

enum class PortWidth : std::uint8_t { byte, word };

struct PortOutput {
    std::uint16_t port = 0;
    std::uint16_t value = 0;
    PortWidth width = PortWidth::byte;
    bool interrupts_enabled = true;
    bool operator==(const PortOutput&) const = default;
};

struct ServiceCall {
    std::uint8_t vector = 0;
    Registers on_entry;
    bool operator==(const ServiceCall&) const = default;
};

using TraceEvent = std::variant<PortOutput, ServiceCall>;

// "out 007C 80 cli", "out 007E 00FF", "int 18 ax=4200 bx=0000 cx=8000 dx=0000".
std::string format_trace_event(const TraceEvent& event);

}  // namespace lumo3d::pc98
