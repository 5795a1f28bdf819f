#include "pc98/trace.hpp"

#include <cstdio>

namespace lumo3d::pc98 {

namespace {

struct Formatter {
    std::string operator()(const PortOutput& o) const {
        char text[32];
        if (o.width == PortWidth::word) {
            std::snprintf(text, sizeof text, "out %04X %04X", o.port, o.value);
        } else {
            std::snprintf(text, sizeof text, "out %04X %02X", o.port, o.value & 0xFF);
        }
        std::string line = text;
        if (!o.interrupts_enabled) {
            line += " cli";
        }
        return line;
    }
    std::string operator()(const ServiceCall& c) const {
        char text[64];
        const Registers& r = c.on_entry;
        std::snprintf(text, sizeof text, "int %02X ax=%04X bx=%04X cx=%04X dx=%04X", c.vector, r.ax, r.bx, r.cx, r.dx);
        return text;
    }
};

}  // namespace

std::string format_trace_event(const TraceEvent& event) {
    return std::visit(Formatter{}, event);
}

}  // namespace lumo3d::pc98
