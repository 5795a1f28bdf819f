#include "pc98/machine.hpp"

#include <gtest/gtest.h>

#include <string>

#include "pc98/dos/dos.hpp"
#include "pc98/machine_fault.hpp"

namespace lumo3d::pc98 {
namespace {

class MachineTest : public ::testing::Test {
protected:
    Machine m;
};

TEST_F(MachineTest, EveryVectorLeadsToARoutine) {
    for (int n = 0; n < 256; ++n) {
        const FarPtr v = m.vector(static_cast<std::uint8_t>(n));
        EXPECT_FALSE(v.is_null()) << "vector " << n;
        EXPECT_TRUE(m.has_routine(v)) << "vector " << n;
    }
    // An unused vector returns at once and leaves the registers as they were.
    const Registers before = m.cpu();
    m.interrupt(0x7A);
    EXPECT_EQ(m.cpu().ax, before.ax);
    EXPECT_EQ(m.cpu().sp, before.sp);
    EXPECT_EQ(m.cpu().flags, before.flags);
}

TEST_F(MachineTest, InterruptPushesAFrameAndIretRestoresTheFlags) {
    Registers seen;
    std::uint16_t pushed_flags = 0;
    const FarPtr routine = m.add_system_routine({"probe", ReturnBy::iret, RoutineRole::program, [&](Machine& machine) {
                                                     seen = machine.cpu();
                                                     pushed_flags = machine.memory().read16(
                                                         FarPtr::at(seen.ss, static_cast<std::uint16_t>(seen.sp + 4)));
                                                     machine.cpu().flags |= flag::carry;  // not kept: IRET restores
                                                 }});
    m.set_vector(0x60, routine);
    m.cpu().flags = flag::reserved_one | flag::interrupt;
    const std::uint16_t sp = m.cpu().sp;
    m.interrupt(0x60);
    EXPECT_EQ(seen.sp, sp - 6);
    EXPECT_FALSE(seen.interrupts_enabled());
    EXPECT_EQ(pushed_flags, flag::reserved_one | flag::interrupt);
    EXPECT_EQ(seen.cs, routine.segment);
    EXPECT_EQ(m.cpu().sp, sp);
    EXPECT_TRUE(m.cpu().interrupts_enabled());
    EXPECT_FALSE(m.cpu().carry());
}

// The frame of an interrupt is the three words that pushes of flags, CS and IP leave, wherever
// the stack stands: inside a page, across a page's end, at the top of the segment.
TEST_F(MachineTest, AnInterruptsFrameIsThreePushesWhereverTheStackStands) {
    struct Case {
        const char* name;
        std::uint16_t ss, sp;
    };
    const Case cases[] = {
        {"inside a page", 0x3000, 0x0800},
        {"across a page's end", 0x3000, 0x1004},
        {"at the top of the segment", 0x3000, 0x0000},
        {"across the end of RAM's first page", 0x0000, 0x1002},
    };
    for (const Case& c : cases) {
        Machine machine;
        std::uint16_t seen_sp = 0;
        std::uint16_t frame[3] = {};
        const FarPtr routine =
            machine.add_system_routine({"probe", ReturnBy::iret, RoutineRole::program, [&](Machine& inside) {
                                            seen_sp = inside.cpu().sp;
                                            for (std::uint16_t k = 0; k < 3; ++k) {
                                                frame[k] = inside.memory().read16(FarPtr::at(
                                                    inside.cpu().ss, static_cast<std::uint16_t>(seen_sp + 2 * k)));
                                            }
                                        }});
        machine.set_vector(0x60, routine);
        machine.cpu().ss = c.ss;
        machine.cpu().sp = c.sp;
        machine.cpu().cs = 0x1234;
        machine.cpu().ip = 0x5678;
        machine.cpu().flags = flag::reserved_one | flag::interrupt | flag::carry;
        machine.interrupt(0x60);
        EXPECT_EQ(seen_sp, static_cast<std::uint16_t>(c.sp - 6)) << c.name;
        EXPECT_EQ(frame[0], 0x5678) << c.name;
        EXPECT_EQ(frame[1], 0x1234) << c.name;
        EXPECT_EQ(frame[2], flag::reserved_one | flag::interrupt | flag::carry) << c.name;
        EXPECT_EQ(machine.cpu().sp, c.sp) << c.name;
        EXPECT_EQ(machine.cpu().cs, 0x1234) << c.name;
        EXPECT_EQ(machine.cpu().ip, 0x5678) << c.name;
        EXPECT_EQ(machine.cpu().flags, flag::reserved_one | flag::interrupt | flag::carry) << c.name;
    }
}

// A frame that does not fit above the floor faults at the push that would pass it, as three
// pushes would.
TEST_F(MachineTest, AnInterruptsFrameThatDoesNotFitFaultsAtThePushThatWouldPassTheFloor) {
    m.cpu().ss = 0x3000;
    m.cpu().sp = 0x0104;
    m.set_stack_limit({0x3000, 0x0100});
    try {
        m.interrupt(0x60);
        FAIL();
    } catch (const MachineFault& fault) {
        EXPECT_STREQ(fault.what(), "stack overflow: 2 more bytes at 3000:0100 would run past the end of the stack");
    }
}

TEST_F(MachineTest, SystemServicesHandBackTheirStatusFlags) {
    m.set_vector(0x60, m.add_system_routine({"status", ReturnBy::iret, RoutineRole::system_service,
                                             [](Machine& machine) { machine.cpu().set_carry(true); }}));
    m.interrupt(0x60);
    EXPECT_TRUE(m.cpu().carry());
    EXPECT_TRUE(m.cpu().interrupts_enabled());
}

TEST_F(MachineTest, AVectorWithNothingBehindItIsAMachineFault) {
    m.set_vector(0x60, FarPtr::at(0x5000, 0x1234));
    try {
        m.interrupt(0x60);
        FAIL();
    } catch (const MachineFault& fault) {
        EXPECT_STREQ(fault.what(), "call to 5000:1234, where there is no routine");
    }
    EXPECT_THROW(m.call_far(FarPtr::at(0x6000, 0)), MachineFault);
}

TEST_F(MachineTest, FarCallRunsTheRoutineAndItsRetfPopsTheReturnAddress) {
    int calls = 0;
    m.add_routine(FarPtr::at(0x3000, 0x0010),
                  {"far", ReturnBy::retf, RoutineRole::program, [&](Machine&) { ++calls; }});
    EXPECT_EQ(m.memory().read8(FarPtr::at(0x3000, 0x0010)), retf_opcode);
    const std::uint16_t sp = m.cpu().sp;
    m.call_far(FarPtr::at(0x3000, 0x0010));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m.cpu().sp, sp);
    m.remove_routines(FarPtr::at(0x3000, 0).linear(), 0x100);
    EXPECT_THROW(m.call_far(FarPtr::at(0x3000, 0x0010)), MachineFault);
}

// A routine found once is found again through what was found last; one put in its place, or
// one taken away, is seen at the next call.
TEST_F(MachineTest, ARoutineReplacedOrRemovedIsSeenAtTheNextCall) {
    const FarPtr at = FarPtr::at(0x3000, 0x0020);
    const FarPtr neighbour = FarPtr::at(0x3000, 0x0030);  // the same slot of what was found last
    std::string ran;
    m.add_routine(at, {"first", ReturnBy::retf, RoutineRole::program, [&](Machine&) { ran += "1"; }});
    m.add_routine(neighbour, {"neighbour", ReturnBy::retf, RoutineRole::program, [&](Machine&) { ran += "n"; }});
    m.call_far(at);
    m.call_far(neighbour);
    m.call_far(at);
    m.add_routine(at, {"second", ReturnBy::retf, RoutineRole::program, [&](Machine&) { ran += "2"; }});
    m.call_far(at);
    EXPECT_EQ(ran, "1n12");
    m.remove_routines(at.linear(), 1);
    EXPECT_FALSE(m.has_routine(at));
    EXPECT_THROW(m.call_far(at), MachineFault);
    m.call_far(neighbour);
    EXPECT_EQ(ran, "1n12n");
}

// A body that takes its own routine away, or puts another in its place, runs on to its end with
// what it holds (the sanitizer build would see it read freed memory otherwise), and the change
// shows at the next call.
TEST_F(MachineTest, ABodyThatTakesItsOwnRoutineAwayRunsOnToItsEnd) {
    const FarPtr at = FarPtr::at(0x3000, 0x0040);
    std::string ran;
    const std::string held(64, 'x');  // long enough to live on the heap in the body's copy
    m.add_routine(at, {"goes", ReturnBy::retf, RoutineRole::program, [&ran, &at, held](Machine& machine) {
                           machine.remove_routines(at.linear(), 1);
                           ran += held.substr(0, 1);
                       }});
    m.call_far(at);
    EXPECT_EQ(ran, "x");
    EXPECT_FALSE(m.has_routine(at));

    m.add_routine(
        at,
        {"replaced", ReturnBy::retf, RoutineRole::program, [&ran, &at, held](Machine& machine) {
             machine.add_routine(at, {"after", ReturnBy::retf, RoutineRole::program, [&ran](Machine&) { ran += "a"; }});
             ran += held.substr(1, 1);
         }});
    m.call_far(at);
    m.call_far(at);
    EXPECT_EQ(ran, "xxa");
}

TEST_F(MachineTest, TheStackRunsOutAtItsFloorWithAFault) {
    m.cpu().ss = 0x3000;
    m.cpu().sp = 0x0104;
    m.set_stack_limit({0x3000, 0x0100});
    m.push16(1);
    m.push16(2);
    EXPECT_THROW(m.push16(3), MachineFault);
    EXPECT_THROW(m.reserve_stack(2), MachineFault);
    m.release_stack(4);
    EXPECT_EQ(m.cpu().sp, 0x0104);
    m.cpu().sp = 0x0001;  // another segment: only the wrap below offset 0 is a fault
    m.cpu().ss = 0x4000;
    EXPECT_THROW(m.push16(0), MachineFault);
}

// Frames count against the budget only while a FrameBudget lives; a nested one goes on with
// its caller's count, the next outermost one starts afresh.
TEST_F(MachineTest, NativeFramesRunOutOfTheirBudgetInOneCall) {
    m.cpu().ss = 0x3000;
    m.cpu().sp = 0xF000;
    m.set_frame_budget(3);
    const auto reserve = [&] {
        m.reserve_stack(2, "a walk");
        m.release_stack(2);
    };
    for (int i = 0; i < 10; ++i) {
        reserve();  // no budget outside a budgeted span
    }
    {
        const Machine::FrameBudget call(m);
        reserve();
        reserve();
        {
            const Machine::FrameBudget nested(m);
            reserve();
            try {
                reserve();
                FAIL() << "a fourth frame fitted a budget of three";
            } catch (const MachineFault& fault) {
                EXPECT_STREQ(fault.what(),
                             "the budget of 3 native stack frames in one call ran out at 3000:F000 (a walk)");
            }
        }
    }
    const Machine::FrameBudget next(m);
    reserve();
    reserve();
    reserve();
    EXPECT_THROW(reserve(), MachineFault);
}

// SP = 0 is the top of a whole segment, as after a .COM program's RET to its PSP.
TEST_F(MachineTest, AStackPointerOfZeroIsTheTopOfTheSegment) {
    m.cpu().ss = 0x4000;
    m.cpu().sp = 0x0000;
    m.push16(0x1234);
    EXPECT_EQ(m.cpu().sp, 0xFFFE);
    EXPECT_EQ(m.memory().read16(FarPtr::at(0x4000, 0xFFFE)), 0x1234);
}

TEST_F(MachineTest, TraceShowsPortOutputsWithTheInterruptFlagAndSystemCalls) {
    std::vector<std::string> lines;
    m.set_trace_listener([&](const TraceEvent& e) { lines.push_back(format_trace_event(e)); });
    m.out8(0x7C, 0x80);
    m.disable_interrupts();
    m.out8(0x7C, 0xC0);
    m.enable_interrupts();
    m.out16(0x7E, 0x00FF);
    m.cpu().ax = 0x3000;
    m.cpu().bx = 0x1234;
    m.interrupt(0x21);  // DOS: traced
    m.interrupt(0x7A);  // nothing there but the unused-vector routine: not a system call
    m.set_trace_listener({});
    m.out8(0xA4, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"out 007C 80", "out 007C C0 cli", "out 007E 00FF",
                                               "int 21 ax=3000 bx=1234 cx=0000 dx=0000"}));
}

TEST_F(MachineTest, DivideErrorRunsVectorZeroAndDosEndsTheProgram) {
    try {
        m.raise_divide_error();
        FAIL();
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.psp, m.dos().current_psp());
        EXPECT_EQ(exit.status.how, Termination::divide_error);
    }
    const auto& bytes = m.console().bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\r\nDivide overflow\r\n");
}

TEST_F(MachineTest, ADivideHandlerThatReturnsIsAFaultNotALoop) {
    m.set_vector(0x00, m.add_system_routine({"returns", ReturnBy::iret, RoutineRole::program, {}}));
    EXPECT_THROW(m.raise_divide_error(), MachineFault);
}

// Programs find an expanded-memory manager by its name at offset 0Ah of the segment vector
// 67h points into; a machine without one has nothing there and an unused vector.
TEST(ExpandedMemoryManager, IsFoundByItsNameWhenInstalled) {
    for (const auto presence : {ExpandedMemoryPresence::installed, ExpandedMemoryPresence::absent}) {
        MachineConfig config;
        config.expanded_memory_presence = presence;
        Machine m(config);
        const FarPtr vector = m.vector(0x67);
        std::string name(8, '\0');
        m.memory().read_block(FarPtr::at(vector.segment, 0x0A),
                              std::span(reinterpret_cast<std::uint8_t*>(name.data()), name.size()));
        const bool installed = presence == ExpandedMemoryPresence::installed;
        EXPECT_EQ(name == "EMMXXXX0", installed);
        EXPECT_EQ(vector == m.dos().unused_vector_routine(), !installed);
        m.cpu().ax = 0x4100;  // page frame: answered only by a manager
        m.interrupt(0x67);
        EXPECT_EQ(m.cpu().ax == 0, installed);
    }
}

}  // namespace
}  // namespace lumo3d::pc98
