#include "pc98/x86_processor.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "generated/x86_programs.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/machine_fault.hpp"
#include "tests/support/printers.hpp"

namespace lumo3d::pc98 {
namespace {

// What the machine fault that `run` ends in says; a failure, and "", if it ends without one.
template <class Run>
std::string fault_of(Run run) {
    try {
        run();
    } catch (const MachineFault& fault) {
        return fault.what();
    }
    ADD_FAILURE() << "no machine fault";
    return "";
}

// A machine with the processor and the test programs of tests/pc98/x86/ as its .COM files.
class X86Processor : public ::testing::Test {
protected:
    X86Processor() {
        install_x86_processor(m);
        m.dos().set_program_folder(x86_program_folder);
    }

    std::string console() const {
        const auto& bytes = m.console().bytes();
        return std::string(bytes.begin(), bytes.end());
    }
    // HANDLERS.COM installed: its routines on vectors 60h to 66h and 6Ah to 6Ch.
    void install_handlers() {
        const auto status = m.dos().run_command("HANDLERS");
        ASSERT_TRUE(status.has_value());
        ASSERT_EQ(status->how, Termination::resident);
    }

    Machine m;
};

TEST_F(X86Processor, RunsAComProgramFromTheFolderWhateverTheCaseOfItsName) {
    const auto status = m.dos().run_command("hello");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, (ExitStatus{7, Termination::normal}));
    EXPECT_EQ(console(), "x86 here\r\n");
    EXPECT_EQ(m.dos().run_command("HELLO.COM"), (ExitStatus{7, Termination::normal}));
}

TEST_F(X86Processor, AProgramThatReturnsEndsThroughTheInt20hOfItsPsp) {
    EXPECT_EQ(m.dos().run_command("RETURNS"), (ExitStatus{0, Termination::normal}));
    EXPECT_EQ(console(), "back to DOS\r\n");
}

TEST_F(X86Processor, NativeCodeInterruptsIntoX86CodeAndGetsItsFlagsBack) {
    install_handlers();
    Registers& r = m.cpu();
    r.ax = 2;
    r.bx = 3;
    r.set_carry(false);
    const Registers before = r;
    m.interrupt(0x60);
    EXPECT_EQ(r.ax, 5);
    EXPECT_FALSE(r.carry());  // IRET restores the caller's flags, the STC is lost
    EXPECT_EQ(r.sp, before.sp);
    EXPECT_EQ(r.ss, before.ss);
    EXPECT_EQ(FarPtr::at(r.cs, r.ip), FarPtr::at(before.cs, before.ip));
}

// INT 60h runs ADD AX, BX (2 bytes), STC and IRET: three instructions, counted only while
// counting is on, the observer told of each with its address and length.
TEST_F(X86Processor, CountsTheInstructionsItRunsWhileCountingIsOn) {
    install_handlers();
    InstructionCounting* counting = instruction_counting(m);
    ASSERT_NE(counting, nullptr);
    EXPECT_FALSE(counting->counting());
    m.interrupt(0x60);
    EXPECT_EQ(counting->instructions(), 0u);

    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    counting->start_counting([&](LinearAddress at, std::uint32_t length, bool again) {
        EXPECT_FALSE(again);
        seen.emplace_back(at.value, length);
    });
    EXPECT_TRUE(counting->counting());
    m.interrupt(0x60);
    m.interrupt(0x60);
    counting->stop_counting();
    m.interrupt(0x60);
    EXPECT_EQ(counting->instructions(), 6u);
    const std::uint32_t entry = m.vector(0x60).linear().value;
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> once = {{entry, 2}, {entry + 2, 1}, {entry + 3, 1}};
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(std::vector(seen.begin(), seen.begin() + 3), once);
    EXPECT_EQ(std::vector(seen.begin() + 3, seen.end()), once);

    counting->start_counting();
    EXPECT_EQ(counting->instructions(), 0u);  // from zero again
    m.interrupt(0x60);
    EXPECT_EQ(counting->instructions(), 3u);
}

// INT 6Ch: MOV CX, MOV AL, REP STOSB five times over, IRET: four instructions; the observer
// sees the repetitions after the first as the same instruction again (the emulator may look
// at it once more when CX has run out).
TEST_F(X86Processor, ARepeatedStringInstructionCountsOnce) {
    install_handlers();
    InstructionCounting& counting = *instruction_counting(m);
    int again = 0;
    counting.start_counting([&](LinearAddress, std::uint32_t, bool repeated) { again += repeated ? 1 : 0; });
    m.cpu().es = 0x5000;
    m.cpu().di = 0;
    m.interrupt(0x6C);
    counting.stop_counting();
    EXPECT_EQ(counting.instructions(), 4u);
    EXPECT_GE(again, 4);
    EXPECT_EQ(m.memory().read8(FarPtr::at(0x5000, 4)), 0x33);
    EXPECT_EQ(m.memory().read8(FarPtr::at(0x5000, 5)), 0x00);
}

TEST(X86ProcessorCounting, AMachineWithoutTheProcessorHasNoCounting) {
    Machine plain;
    EXPECT_EQ(instruction_counting(plain), nullptr);
}

TEST_F(X86Processor, X86CodeInterruptsAndFarCallsIntoNativeRoutines) {
    install_handlers();
    std::vector<std::string> order;
    m.set_vector(0x70, m.add_system_routine({"probe", ReturnBy::iret, RoutineRole::program, [&](Machine& machine) {
                                                 order.push_back("int 70");
                                                 machine.cpu().ax = static_cast<std::uint16_t>(machine.cpu().ax + 1);
                                             }}));
    const FarPtr far_routine =
        m.add_system_routine({"far", ReturnBy::retf, RoutineRole::program, [&](Machine& machine) {
                                  order.push_back("call far");
                                  machine.cpu().ax = static_cast<std::uint16_t>(machine.cpu().ax + 10);
                              }});
    m.cpu().ax = 1;
    m.cpu().es = far_routine.segment;
    m.cpu().bx = far_routine.offset;
    m.interrupt(0x61);
    EXPECT_EQ(order, (std::vector<std::string>{"int 70", "call far"}));
    EXPECT_EQ(m.cpu().ax, 24);  // (1 + 1 + 10) * 2
}

// A port device whose reads answer 5Ah.
struct AnsweringPort final : PortDevice {
    void out8(std::uint16_t, std::uint8_t) override {}
    std::uint8_t in8(std::uint16_t) override { return 0x5A; }
};

TEST_F(X86Processor, InAndOutGoToThePortBusAndTheTraceShowsTheInterruptFlag) {
    install_handlers();
    AnsweringPort port;
    m.ports().attach(0x41, port);
    std::vector<std::string> trace;
    m.set_trace_listener([&](const TraceEvent& e) { trace.push_back(format_trace_event(e)); });
    m.cpu().ax = 0;
    m.interrupt(0x62);
    m.set_trace_listener({});
    EXPECT_EQ(trace, (std::vector<std::string>{"out 007C 80 cli", "out 007E 12"}));
    EXPECT_EQ(m.cpu().al(), 0x5A);
}

TEST_F(X86Processor, ADivideErrorGoesToVectorZeroAndDosEndsTheProgram) {
    install_handlers();
    const ExitStatus status = m.dos().run_host_program("client", [&] { m.interrupt(0x63); });
    EXPECT_EQ(status, (ExitStatus{divide_overflow_exit_code, Termination::divide_error}));
    EXPECT_EQ(console(), "\r\nDivide overflow\r\n");
}

// The routine on vector 0 skips the two-byte DIV each time; the second division must reach it
// as a divide error again, not as a double fault.
TEST_F(X86Processor, EveryDivideErrorIsADivideError) {
    install_handlers();
    int divide_errors = 0;
    m.set_vector(
        0x00, m.add_system_routine({"skip the division", ReturnBy::iret, RoutineRole::program, [&](Machine& machine) {
                                        ++divide_errors;
                                        const FarPtr frame = FarPtr::at(machine.cpu().ss, machine.cpu().sp);
                                        machine.memory().write16(frame, machine.memory().read16(frame) + 2);
                                    }}));
    m.interrupt(0x6A);
    EXPECT_EQ(divide_errors, 2);
}

TEST_F(X86Processor, ADivideHandlerThatReturnsToTheDivisionIsAFaultNotALoop) {
    install_handlers();
    m.set_vector(0x00, m.add_system_routine({"returns", ReturnBy::iret, RoutineRole::program, {}}));
    EXPECT_THROW(m.interrupt(0x63), MachineFault);
}

TEST_F(X86Processor, HaltIsAMachineFaultThatNamesTheAddress) {
    install_handlers();
    const std::string text = fault_of([&] { m.interrupt(0x64); });
    EXPECT_EQ(text.find("x86 processor: halted (HLT) at "), 0u) << text;
}

// The emulator would go on past offset FFFFh, or wrap IP there, depending on whether it happened
// to stop in between; the machine faults as a 386 does, at the block that reaches past it.
TEST_F(X86Processor, CodeThatRunsPastTheEndOfItsSegmentFaults) {
    const std::string text = fault_of([&] { m.dos().run_command("RUNSOFF"); });
    EXPECT_EQ(text.find("x86 processor: code runs past the end of its segment at "), 0u) << text;
    EXPECT_NE(text.find(":FFF0"), std::string::npos) << text;
}

// Code that rewrites the block it runs in is translated anew every round: some 700,000
// translations used to fill the emulator's buffer and crash the host inside the emulator. A
// translation again costs the budget a thousand instructions, so a budget of a thousand
// million makes a million of them.
TEST(X86ProcessorBudget, CodeThatRewritesItselfRunsOutOfItsBudgetNotOfTranslations) {
    constexpr std::uint64_t budget = 1'000'000'000;
    Machine m;
    install_x86_processor(m, budget);
    m.dos().set_program_folder(x86_program_folder);
    const std::string text = fault_of([&] { m.dos().run_command("REWRITES"); });
    EXPECT_EQ(text.find("x86 processor: the budget of 1000000000 instructions ran out at "), 0u) << text;
}

// Each translation again takes the emulator as long as a thousand instructions, and costs the
// budget as much: without that, a budget meant for a minute of plain code lasted hours of code
// that rewrites itself. Of REWRITES.COM's budget, a few instructions in a hundred are its own.
TEST(X86ProcessorBudget, ATranslationAgainCostsTheBudgetAThousandInstructions) {
    constexpr std::uint64_t budget = 5'000'000;
    Machine m;
    install_x86_processor(m, budget);
    m.dos().set_program_folder(x86_program_folder);
    InstructionCounting& counting = *instruction_counting(m);
    counting.start_counting();
    const std::string text = fault_of([&] { m.dos().run_command("REWRITES"); });
    EXPECT_EQ(text.find("x86 processor: the budget of 5000000 instructions ran out at "), 0u) << text;
    EXPECT_GT(counting.instructions(), 1000u);
    EXPECT_LT(counting.instructions(), budget / 50);
}

// FARWRITE.COM writes a far jump through a register into its code while it runs, and the
// emulator aborts translating it. The run faults there as at any invalid opcode, after the
// instructions before it, and the processor goes on with the next call.
TEST_F(X86Processor, AFarJumpThroughARegisterWrittenWhileRunningFaultsAsAnInvalidOpcode) {
    install_handlers();
    const Registers before = m.cpu();
    const std::string text = fault_of([&] { m.dos().run_command("FARWRITE"); });
    EXPECT_EQ(text.find("x86 processor: Invalid instruction (UC_ERR_INSN_INVALID) at "), 0u) << text;
    EXPECT_TRUE(text.ends_with(":010C")) << text;
    EXPECT_EQ(m.cpu().ax, 0x1234);
    EXPECT_EQ(m.cpu().ip, 0x010C);
    m.cpu() = before;
    m.memory().write16(FarPtr::at(0, 0), 0xBEEF);
    m.interrupt(0x66);  // HANDLERS.COM's routine that reads the word at FFFF:0010
    EXPECT_EQ(m.cpu().ax, 0xBEEF);
}

// A far call through a register that once ran leaves its place a stop of the emulator; other
// code written there later runs as any code.
TEST_F(X86Processor, CodeWrittenWhereAFarCallThroughARegisterRanRuns) {
    install_handlers();
    const FarPtr routine = m.vector(0x66);
    const std::uint16_t was = m.memory().read16(routine);
    const Registers before = m.cpu();
    m.memory().write16(routine, 0xD8FF);  // call far ax
    std::ostringstream at;
    at << routine;
    EXPECT_EQ(fault_of([&] { m.interrupt(0x66); }),
              "x86 processor: Invalid instruction (UC_ERR_INSN_INVALID) at " + at.str());
    m.cpu() = before;
    m.memory().write16(routine, was);
    m.memory().write16(FarPtr::at(0, 0), 0xBEEF);
    m.interrupt(0x66);
    EXPECT_EQ(m.cpu().ax, 0xBEEF);
}

// Page 50h is a device until an output to port 90h maps host bytes there: the processor's
// next write, in the same routine, lands in those bytes.
struct RecordingPage final : MemoryDevice {
    std::uint8_t read8(LinearAddress) override { return 0; }
    void write8(LinearAddress a, std::uint8_t v) override { writes.push_back({a.value, v}); }
    std::vector<std::pair<std::uint32_t, std::uint8_t>> writes;
};

struct RemappingPort final : PortDevice {
    RemappingPort(Memory& m, std::uint8_t* bytes) : memory(m), host(bytes) {}
    void out8(std::uint16_t, std::uint8_t) override { memory.map_host(0x50, 1, host); }
    Memory& memory;
    std::uint8_t* host;
};

TEST_F(X86Processor, UsesTheMachinesPagesAsTheyAreMappedAtEveryMoment) {
    install_handlers();
    RecordingPage device;
    std::array<std::uint8_t, Memory::page_size> host{};
    RemappingPort port(m.memory(), host.data());
    m.memory().map_device(0x50, 1, device);
    m.ports().attach(0x90, port);
    m.interrupt(0x65);
    EXPECT_EQ(device.writes, (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{0x50000, 0x11}}));
    EXPECT_EQ(host[0], 0);
    EXPECT_EQ(host[1], 0x22);
    m.memory().map_ram(0x50, 1);
}

TEST_F(X86Processor, AddressesPastOneMegabyteWrapAsWithA20Off) {
    install_handlers();
    m.memory().write16(FarPtr::at(0, 0), 0xBEEF);
    m.interrupt(0x66);
    EXPECT_EQ(m.cpu().ax, 0xBEEF);
}

// The first 64 KB are reached below 1 MB and again at FFFF:0010 and up: code rewritten through
// either place runs as rewritten, within one run of the emulator. Code does not run above 1 MB.
TEST_F(X86Processor, CodeRewrittenThroughEitherPlaceOfTheFirst64KbRunsAsRewritten) {
    EXPECT_EQ(fault_of([&] { m.dos().run_command("WRAPS"); }),
              "x86 processor: Fetch from non-executable memory (UC_ERR_FETCH_PROT) at FFFF:03D0");
    EXPECT_EQ(console(), "1234\r\n");
}

// The machine's register file holds 16-bit registers; a native routine that x86 code calls
// changes AX and leaves the high half of EAX as the x86 code had it.
TEST_F(X86Processor, KeepsTheHighHalvesOfTheRegistersAcrossNativeRoutines) {
    install_handlers();
    m.set_vector(0x71, m.add_system_routine({"low half", ReturnBy::iret, RoutineRole::program,
                                             [](Machine& machine) { machine.cpu().ax = 0x9999; }}));
    m.interrupt(0x6B);
    EXPECT_EQ(m.cpu().ax, 0x1234);
}

TEST_F(X86Processor, CallsWhereNoProgramWasLoadedStayMachineFaults) {
    install_handlers();
    EXPECT_EQ(fault_of([&] { m.call_far(FarPtr::at(0x6000, 0x0000)); }),
              "call to 6000:0000, where there is no routine");
}

TEST_F(X86Processor, FreedMemoryTakesTheProgramsCodeAlong) {
    install_handlers();
    const FarPtr routine = m.vector(0x60);
    m.cpu().es = routine.segment;  // the program's PSP: its code segment
    m.cpu().ax = 0x4900;
    m.interrupt(0x21);
    ASSERT_FALSE(m.cpu().carry());
    EXPECT_THROW(m.interrupt(0x60), MachineFault);
}

}  // namespace
}  // namespace lumo3d::pc98
