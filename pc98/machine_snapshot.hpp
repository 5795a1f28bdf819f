#pragma once
// A machine's whole state at one moment, to put the machine back there without building it
// and running it again (a fuzzer's thousands of inputs, each on the machine as it was once a
// program was installed): the RAM, the page table, the graphics planes and the display
// devices, expanded memory, the registers, what the console holds, the keys waiting, the time,
// the native routines, DOS's state and the processor's. The port bus and the programs DOS knows
// are the machine's make-up and do not change while it runs. Putting back copies only the pages that
// differ, so it costs little more than comparing the memories.

#include <cstdint>
#include <memory>
#include <vector>

#include "pc98/display/display.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/expanded_memory.hpp"
#include "pc98/keyboard.hpp"
#include "pc98/machine.hpp"
#include "pc98/memory.hpp"
#include "pc98/native_routine.hpp"
#include "pc98/registers.hpp"

namespace lumo3d::pc98 {

struct MachineSnapshot {
    Memory::Saved memory;
    Display::Saved display;
    ExpandedMemory::Saved expanded_memory;
    Registers cpu;
    Console::Saved console;
    Keyboard::State keyboard;
    MachineClock::State clock;
    NativeRoutines routines;
    Machine::StackLimit stack_limit;
    std::uint16_t next_system_stub = 0;
    Machine::TraceListener trace;
    Dos::Saved dos;
    std::unique_ptr<CodeRunnerState> code_runner;  // null without a processor
};

}  // namespace lumo3d::pc98
