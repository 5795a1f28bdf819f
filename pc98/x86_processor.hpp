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
// The one exception is the service calling its client's routines (Machine::call_client): a
// filler or hook the client named runs as x86 code wherever it lies, as under LUMO3D.COM.
// Instructions are counted a translated block at a time (a block hook, with the block's
// instructions counted once by a disassembler), which costs little next to a hook on every
// instruction; a run stops at the first block that would take it past its budget. The same
// count spends the machine's time (pc98/machine_clock.hpp), as the block begins.
// The emulator notices x86 code writing over code it translated; native code's writes (a
// routine body, a test, a machine put back) it does not see, so before each run the pages that
// ran code are compared with their bytes when they began to, and changed ones translated anew.
// Native bodies run outside the emulator, between its runs, so a DOS function that ends the
// program unwinds through here as it does through native code.

#include <cstdint>
#include <functional>
#include <memory>

#include "pc98/machine.hpp"

namespace lumo3d::pc98 {

// The most instructions one program, or one call from native code into x86 code (a service
// call of the host to LUMO3D.COM), may run, with whatever it calls in turn; running out is a
// machine fault. A program's budget counts its service calls too: DEMO.COM takes some 2.1
// million instructions a frame, so 90 frames take 190 million. 4 x 10^8 instructions are some
// 80 seconds of a 20 MHz 386 at full speed; the emulator runs them in 5 to 50 seconds (a tight
// loop fastest, a repeated string instruction slowest), so a program that never ends is stopped
// within a minute. What takes the emulator long without running instructions costs the budget
// too: a call into the machine's DOS or BIOS a thousand, a block translated again because the
// code rewrote itself a thousand, a byte written to the console or a file a few.
inline constexpr std::uint64_t default_instruction_budget = 400'000'000;

// Gives `machine` an x86 processor, which runs code wherever no native routine is.
void install_x86_processor(Machine& machine, std::uint64_t instruction_budget = default_instruction_budget);

// Counting of the instructions the processor runs, for measurements. It is off until started:
// while on, a hook sees every instruction, which slows the emulator down several times. Only
// x86 instructions count; native routines run outside the processor. An instruction where the
// processor stops to hand over to native code (a native routine's stub, the return into a
// native caller) is counted once. A repeated string instruction (REP STOSB) is one instruction
// however many times it repeats, as the processor's manuals count it.
class InstructionCounting {
public:
    // Sees each instruction as the emulator runs it: its linear address, its length in bytes,
    // and whether it is the same instruction again (a repetition of a string instruction, or
    // an instruction resumed after a hand-over), which the count leaves out. For whoever wants
    // more than the count: the clocks a given processor would take, say.
    using Observer = std::function<void(LinearAddress at, std::uint32_t length, bool again)>;

    virtual ~InstructionCounting() = default;
    // From zero, with `observer` (which may be empty) told of each instruction.
    virtual void start_counting(Observer observer = {}) = 0;
    // Ends counting; the count stays as it was.
    virtual void stop_counting() = 0;
    virtual bool counting() const = 0;
    virtual std::uint64_t instructions() const = 0;
};

// The counting of `machine`'s x86 processor; null when it has none.
InstructionCounting* instruction_counting(Machine& machine);

}  // namespace lumo3d::pc98
