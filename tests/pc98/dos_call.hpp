#pragma once
// INT 21h as a test calls it: the registers of `r` with AX = `ax`, on the machine's own stack
// and flags; the registers as DOS leaves them.

#include <cstdint>

#include "pc98/machine.hpp"

namespace lumo3d::pc98 {

inline Registers call_dos(Machine& m, std::uint16_t ax, Registers r = {}) {
    Registers& cpu = m.cpu();
    r.ss = cpu.ss;
    r.sp = cpu.sp;
    r.cs = cpu.cs;
    r.flags = cpu.flags;
    r.ax = ax;
    cpu = r;
    m.interrupt(0x21);
    return cpu;
}

}  // namespace lumo3d::pc98
