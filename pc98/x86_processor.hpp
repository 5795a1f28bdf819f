#pragma once
// The machine's x86 processor: real-mode code in the machine's memory (a .COM program such as
// LUMO3D.COM, the routines it installs) runs on an emulated 386 (Unicorn, Debian's
// libunicorn-dev), and meets the machine's native routines both ways:
//   - memory is the machine's own pages, mapped into the processor as they are (plain pages
//     as host memory, device pages through their handlers) and remapped whenever the page
//     table changes; nothing is copied;
//   - IN and OUT go to the port bus (traced with the interrupt flag of the moment);
//   - INT n goes through the vector table as Machine::interrupt does, so a native routine
//     behind the vector runs in C++ and x86 code behind it runs here;
//   - x86 code that reaches a native routine's stub (a far call to a native filler, say) runs
//     the C++ body; native code that calls or interrupts into x86 code runs it here until it
//     returns through the frame the caller pushed.
// Native code may call into x86 code only where DOS loaded a program (add_code); a call to any
// other address without a native routine stays a machine fault, as without the processor.
// Instructions are counted a translated block at a time (a block hook, with the block's
// instructions counted once by a disassembler), which costs little next to a hook on every
// instruction; a run stops at the first block that would take it past its budget.
// Native bodies run outside the emulator, between its runs, so a DOS function that ends the
// program unwinds through here as it does through native code.

#include <cstdint>
#include <memory>

#include "pc98/machine.hpp"

namespace lumo3d::pc98 {

// The most instructions one program, or one call from native code into x86 code (a service
// call of the host to LUMO3D.COM), may run, with whatever it calls in turn; running out is a
// machine fault. 10^8 instructions are some 20 seconds of a 20 MHz 386 at full speed, far
// longer than any program of this machine runs (it has no keyboard to wait for) and more than
// 30 times the longest service call the tests make (a textured frame, about 3 million). The
// emulator runs them in 1 to 15 seconds: a tight loop is fastest, code that keeps rewriting
// itself (a call into data) slowest; a budget ten times higher would keep a runaway call for
// minutes.
inline constexpr std::uint64_t default_instruction_budget = 100'000'000;

// Gives `machine` an x86 processor, which runs code wherever no native routine is.
void install_x86_processor(Machine& machine, std::uint64_t instruction_budget = default_instruction_budget);

}  // namespace lumo3d::pc98
