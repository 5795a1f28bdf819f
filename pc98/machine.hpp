#pragma once
// A PC-9801 with MS-DOS, as far as the service and its clients can tell: memory, the vector
// table and the routines behind it, the port bus, the register file and the system software.
// A Machine is an object, never a global; every test builds its own.
//
// Native routines run on the one register file (cpu()). The processor operations below
// (interrupt, call_far, push16, ...) act on it as the instructions of the same names do.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pc98/address.hpp"
#include "pc98/console.hpp"
#include "pc98/display/display.hpp"
#include "pc98/expanded_memory.hpp"
#include "pc98/keyboard.hpp"
#include "pc98/machine_clock.hpp"
#include "pc98/memory.hpp"
#include "pc98/memory_map.hpp"
#include "pc98/native_routine.hpp"
#include "pc98/port_bus.hpp"
#include "pc98/registers.hpp"
#include "pc98/trace.hpp"

namespace lumo3d::pc98 {

class Dos;
class Machine;

// How control reaches code that runs on a processor: by a call or an interrupt, whose return
// address (and flags) the caller has pushed, or by a jump to code that ends only through DOS
// (the start of a program).
// How native code enters x86 code: a call or a jump of its own, which reaches only code a
// program loaded (anything else is a fault of the native code); or a call of the service to a
// routine its client named (a filler, a hook), which runs the bytes there wherever they lie,
// as they run when the resident itself is x86 code.
enum class CodeEntry : std::uint8_t { call, jump, client_call };

// What a processor keeps of its own beyond the machine's memory and registers (its whole
// register file, the code loaded), as its save() gives it.
class CodeRunnerState {
public:
    virtual ~CodeRunnerState() = default;
};

// A processor that runs code in the machine's memory: the x86 processor (pc98/x86_processor.hpp).
class CodeRunner {
public:
    virtual ~CodeRunner() = default;
    // Its state, kept to be put back (Machine::save and restore), between runs only. Code is
    // never run from a translation of bytes that have changed since, whoever changed them.
    virtual std::unique_ptr<CodeRunnerState> save() const = 0;
    virtual void restore(const CodeRunnerState& state) = 0;
    // Runs the code at `entry` until it returns through the pushed return address (a call) or
    // ends its program (a jump). False when no code was loaded there.
    virtual bool run(Machine& machine, FarPtr entry, CodeEntry how) = 0;
    // Code was loaded into [first, first + size): the memory block of the program `name` from a
    // file.
    virtual void add_code(LinearAddress first, std::uint32_t size, const std::string& name) = 0;
    // [first, first + size) went back to DOS and holds no code any more.
    virtual void remove_code(LinearAddress first, std::uint32_t size) = 0;
    virtual bool has_code(LinearAddress at) const = 0;
    // Work that native code does for the code running now, a DOS call that moves bytes, costs
    // that code's budget what a real machine would spend on it; the budget running out is a
    // fault that names `where` (the call's return address). Nothing while no code runs.
    virtual void charge(std::uint64_t instructions, FarPtr where) = 0;
};

// Whether an expanded-memory manager is installed. Without one, vector 67h is an unused
// vector like any other, and no "EMMXXXX0" driver name sits at offset 0Ah of its segment.
enum class ExpandedMemoryPresence : std::uint8_t { installed, absent };

struct MachineSnapshot;  // pc98/machine_snapshot.hpp

// What a machine is built with; the defaults are the usual PC-9801 with expanded memory.
struct MachineConfig {
    ExpandedMemoryConfig expanded_memory;
    ExpandedMemoryPresence expanded_memory_presence = ExpandedMemoryPresence::installed;
    memory_map::DosMemory dos_memory = memory_map::DosMemory::below_client_area;
};

class Machine {
public:
    explicit Machine(const MachineConfig& config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Memory& memory() { return m_memory; }
    const Memory& memory() const { return m_memory; }
    PortBus& ports() { return m_ports; }
    Registers& cpu() { return m_cpu; }
    Console& console() { return m_console; }
    const Console& console() const { return m_console; }
    Dos& dos() { return *m_dos; }
    const Dos& dos() const { return *m_dos; }
    ExpandedMemory& expanded_memory() { return *m_expanded_memory; }
    Display& display() { return m_display; }
    Keyboard& keyboard() { return m_keyboard; }
    const Display& display() const { return m_display; }
    // Machine time: x86 instructions and native routines spend it, refreshes are told by it.
    MachineClock& clock() { return m_clock; }
    const MachineClock& clock() const { return m_clock; }

    // Port I/O, recorded in the trace with the interrupt flag of the moment.
    void out8(std::uint16_t port, std::uint8_t value);
    void out16(std::uint16_t port, std::uint16_t value);
    std::uint8_t in8(std::uint16_t port) { return m_ports.in8(port); }
    void disable_interrupts() { m_cpu.flags &= static_cast<std::uint16_t>(~flag::interrupt); }
    void enable_interrupts() { m_cpu.flags |= flag::interrupt; }

    FarPtr vector(std::uint8_t n) const;
    void set_vector(std::uint8_t n, FarPtr target);

    // A native routine with its stub in the machine's ROM; returns the stub's address.
    FarPtr add_system_routine(NativeRoutine routine);
    // A native routine with its stub at `at`, in memory that a program owns.
    void add_routine(FarPtr at, NativeRoutine routine);
    void remove_routines(LinearAddress first, std::uint32_t size) { m_routines.remove_range(first, size); }
    bool has_routine(FarPtr at) const { return m_routines.find(at.linear()) != nullptr; }
    // A native routine or loaded code that the processor runs: a call there reaches something.
    bool can_run(FarPtr at) const { return has_routine(at) || (m_code_runner && m_code_runner->has_code(at.linear())); }

    // INT n: the flags and CS:IP are pushed, interrupts and single steps are disabled, the
    // routine behind vector n runs and its IRET pops the frame again.
    void interrupt(std::uint8_t n);
    // CALL FAR: CS:IP is pushed and the routine's RETF pops it.
    void call_far(FarPtr routine);
    // CALL FAR to a routine of the client: x86 code there runs on the processor wherever it
    // lies (CodeEntry::client_call); without a processor it is call_far.
    void call_client(FarPtr routine);
    // A 386 raises the divide error (INT 0) for a zero divisor or a quotient that does not fit.
    // Whatever is behind vector 0 runs; DOS's handler ends the program and does not come back.
    [[noreturn]] void raise_divide_error();
    static constexpr const char* divide_handler_returned =
        "divide error: the routine on vector 0 returned, and the division would fault again";

    // Inline: every interrupt and far call of a native routine pushes and pops its frame.
    void push16(std::uint16_t value) {
        check_stack(2);
        m_cpu.sp = static_cast<std::uint16_t>(m_cpu.sp - 2);
        m_memory.write16(FarPtr::at(m_cpu.ss, m_cpu.sp), value);
    }
    std::uint16_t pop16() {
        const std::uint16_t value = m_memory.read16(FarPtr::at(m_cpu.ss, m_cpu.sp));
        m_cpu.sp = static_cast<std::uint16_t>(m_cpu.sp + 2);
        return value;
    }
    // Space for a frame of `bytes` on the current stack, as a routine's locals take it. When
    // the stack would run out, the fault names `cause` if there is one.
    void reserve_stack(std::uint16_t bytes, const char* cause = nullptr);
    void release_stack(std::uint16_t bytes) { m_cpu.sp = static_cast<std::uint16_t>(m_cpu.sp + bytes); }
    // The lowest offset the stack in segment `ss` may grow down to; below it is a fault.
    struct StackLimit {
        std::uint16_t ss = 0;
        std::uint16_t floor = 0;
    };
    void set_stack_limit(StackLimit limit) { m_stack_limit = limit; }
    StackLimit stack_limit() const { return m_stack_limit; }

    // The most frames native code may reserve in one budgeted span (a service call of the
    // native resident, see FrameBudget); running out is a machine fault. A walk of a node tree
    // takes a frame a node, and a tree of garbage whose nodes share their children is walked
    // once for each path: up to 32768 to the power of its depth, which would never end. A
    // million frames take the native resident a fraction of a second; a real scene has some
    // hundreds of nodes.
    static constexpr std::uint64_t default_frame_budget = 1'000'000;
    void set_frame_budget(std::uint64_t frames) { m_frame_budget = frames; }
    // While one lives, reserve_stack counts against the budget; the outermost one starts the
    // count afresh, so that a call nested in another (a filler that calls the service) adds to
    // its caller's.
    class FrameBudget {
    public:
        explicit FrameBudget(Machine& m) : m_machine(m) {
            if (m_machine.m_budget_depth++ == 0) {
                m_machine.m_frames = 0;
            }
        }
        ~FrameBudget() { --m_machine.m_budget_depth; }
        FrameBudget(const FrameBudget&) = delete;
        FrameBudget& operator=(const FrameBudget&) = delete;

    private:
        Machine& m_machine;
    };

    // The processor that runs code at addresses without a native routine; none by default.
    void set_code_runner(std::unique_ptr<CodeRunner> runner) { m_code_runner = std::move(runner); }
    CodeRunner* code_runner() { return m_code_runner.get(); }
    // Inside a native routine that x86 code reached by INT or CALL FAR (its return address at
    // SS:SP): the work it does costs that code's budget `instructions` (CodeRunner::charge).
    void charge_caller(std::uint64_t instructions) {
        if (m_code_runner) {
            m_code_runner->charge(instructions, m_memory.read_far(FarPtr::at(m_cpu.ss, m_cpu.sp)));
        }
    }
    // JMP FAR to code that ends only through DOS: a program's start. Never returns normally.
    void jump(FarPtr entry);
    // Runs the native routine whose stub is at `entry` as if the processor had just reached the
    // stub, its return frame already on the stack: the body, then its RETF or IRET. False when
    // no native routine is there. The call spends machine time (MachineClock) before the body.
    bool enter_native_routine(FarPtr entry);
    const NativeRoutines& routines() const { return m_routines; }

    using TraceListener = std::function<void(const TraceEvent&)>;
    void set_trace_listener(TraceListener listener) { m_trace = std::move(listener); }
    bool tracing() const { return static_cast<bool>(m_trace); }

    // The whole state of the machine now, and the machine put back into a state it saved, as
    // if it had been built and run again up to that moment (pc98/machine_snapshot.hpp). Both
    // between runs of code only; a snapshot fits the machine that took it and no other.
    std::unique_ptr<MachineSnapshot> save() const;
    void restore(const MachineSnapshot& snapshot);

private:
    void run_routine(FarPtr entry, CodeEntry how = CodeEntry::call);
    void push_interrupt_frame();
    void check_stack(std::uint16_t bytes, const char* cause = nullptr) const {
        // SP = 0 is the top of a whole segment: the next push goes to FFFEh, as a .COM program's
        // INT 20h does after its RET has taken the zero word from FFFEh.
        const std::uint32_t room = m_cpu.sp == 0 ? 0x10000u : m_cpu.sp;
        if (room < bytes || (m_cpu.ss == m_stack_limit.ss && room - bytes < m_stack_limit.floor)) [[unlikely]] {
            stack_overflow(bytes, cause);
        }
    }
    [[noreturn]] void stack_overflow(std::uint16_t bytes, const char* cause) const;

    Memory m_memory;
    MachineClock m_clock;
    PortBus m_ports;
    Registers m_cpu;
    Console m_console;
    Display m_display;
    Keyboard m_keyboard;
    NativeRoutines m_routines;
    StackLimit m_stack_limit;
    std::uint64_t m_frame_budget = default_frame_budget;
    std::uint64_t m_frames = 0;  // reserved in the current budgeted span
    int m_budget_depth = 0;
    std::uint16_t m_next_system_stub = 0;
    std::unique_ptr<CodeRunner> m_code_runner;
    TraceListener m_trace;
    std::unique_ptr<Dos> m_dos;
    std::unique_ptr<ExpandedMemory> m_expanded_memory;
};

}  // namespace lumo3d::pc98
