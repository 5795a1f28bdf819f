#include "pc98/machine_clock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated/x86_programs.hpp"
#include "pc98/display/graphics_display.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/machine.hpp"
#include "pc98/machine_fault.hpp"
#include "pc98/x86_processor.hpp"

namespace lumo3d::pc98 {
namespace {

namespace t = machine_time;

bool retrace_bit(Machine& m) {
    const std::uint8_t status = m.in8(gdc_port::status);
    EXPECT_EQ(status & ~gdc_status::vertical_retrace, gdc_status::fifo_empty);
    return (status & gdc_status::vertical_retrace) != 0;
}

TEST(MachineClock, TheRetraceBitIsSetForTheVerticalSyncOfEachRefresh) {
    Machine m;
    MachineClock& clock = m.clock();
    // Time moves an instruction (200 ns) at a time here: to the last instruction before a
    // moment, or to the first at or after it.
    enum class Where { before, at };
    struct Step {
        t::Nanoseconds moment;  // since power-on
        Where where;
        bool retrace;
        std::uint64_t refreshes;
    };
    const Step steps[] = {
        {0, Where::at, false, 0},
        {t::sync_start, Where::before, false, 0},
        {t::sync_start, Where::at, true, 1},
        {t::sync_end, Where::before, true, 1},
        {t::sync_end, Where::at, false, 1},
        {t::refresh_period, Where::at, false, 1},
        {t::refresh_period + t::sync_start, Where::at, true, 2},
        {5 * t::refresh_period + t::sync_end, Where::before, true, 6},
        {5 * t::refresh_period + t::sync_end, Where::at, false, 6},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.moment);
        const t::Nanoseconds to = step.where == Where::at ? step.moment + (t::instruction - 1)
                                                          : step.moment - 1;  // the instruction's time that lies there
        clock.spend_instructions((to - clock.now()) / t::instruction);
        ASSERT_EQ(clock.now() >= step.moment, step.where == Where::at);
        ASSERT_LT(step.where == Where::at ? clock.now() - step.moment : step.moment - clock.now(),
                  t::instruction + (step.where == Where::before ? 1 : 0));
        // Reading the status takes no time: only instructions and native calls do.
        EXPECT_EQ(retrace_bit(m), step.retrace);
        EXPECT_EQ(retrace_bit(m), step.retrace);
        EXPECT_EQ(clock.refreshes(), step.refreshes);
    }
    EXPECT_EQ(t::refresh_period, 17'720'560u);  // 56.43 refreshes a second
    EXPECT_NEAR(t::refreshes_per_second, 56.43, 0.005);
}

TEST(MachineClock, EachRefreshIsToldOnceInOrderWhenItsPictureIsWhole) {
    MachineClock clock;
    clock.spend_native_call();  // before the listener: not told afterwards
    std::vector<std::uint64_t> told;
    std::vector<t::Nanoseconds> when;
    clock.set_refresh_listener([&](std::uint64_t refresh) {
        told.push_back(refresh);
        when.push_back(clock.now());
    });
    clock.pass_to_next_refresh();
    EXPECT_EQ(clock.now(), t::sync_start);
    clock.pass_to_next_refresh();  // at a picture's moment, the next one
    EXPECT_EQ(clock.now(), t::refresh_period + t::sync_start);
    // Three refreshes' time at once tells all three, each once.
    clock.spend_instructions(3 * t::refresh_period / t::instruction + 1);
    EXPECT_EQ(told, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(when[0], t::sync_start);
    EXPECT_EQ(when[4], when[2]);  // told once all the time was spent
    clock.set_refresh_listener({});
    clock.pass_to_next_refresh();
    EXPECT_EQ(told.size(), 5u);
    EXPECT_EQ(clock.refreshes(), 6u);
}

TEST(MachineClock, AListenerThatStopsTheMachineIsToldTheNextRefreshAgainAfterwards) {
    MachineClock clock;
    std::vector<std::uint64_t> told;
    bool stopped = false;
    clock.set_refresh_listener([&](std::uint64_t refresh) {
        told.push_back(refresh);
        if (refresh == 1 && !stopped) {
            stopped = true;
            throw MachineStop("enough");
        }
    });
    clock.pass_to_next_refresh();
    EXPECT_THROW(clock.pass_to_next_refresh(), MachineStop);
    clock.pass_to_next_refresh();
    EXPECT_EQ(told, (std::vector<std::uint64_t>{0, 1, 2}));

    // Put back to an earlier time, the clock tells from there on.
    const MachineClock::State early{t::refresh_period + t::refresh_period / 2};
    clock.restore(early);
    told.clear();
    clock.pass_to_next_refresh();
    EXPECT_EQ(told, (std::vector<std::uint64_t>{1}));
}

// A program's time: each x86 instruction 200 ns, each call of a native routine (here the two
// INT 21h of hello.com) what a thousand instructions take.
TEST(MachineClock, InstructionsAndNativeCallsSpendTheMachinesTime) {
    Machine m;
    install_x86_processor(m);
    m.dos().set_program_folder(x86_program_folder);
    const t::Nanoseconds before = m.clock().now();
    ASSERT_TRUE(m.dos().run_command("hello").has_value());
    EXPECT_EQ(m.clock().now() - before, 5 * t::instruction + 2 * t::native_call);
    m.interrupt(0x80);  // an unused vector: its routine returns at once, and costs a call
    EXPECT_EQ(m.clock().now() - before, 5 * t::instruction + 3 * t::native_call);
}

// RETRACE.COM flips the displayed bank as each retrace begins: each bank it shows is the
// picture of exactly one refresh, the one after the flip, and each wait ends at a refresh.
TEST(MachineClock, AProgramThatFlipsAtTheRetraceShowsEachPageForOneRefresh) {
    Machine m;
    install_x86_processor(m);
    m.dos().set_program_folder(x86_program_folder);
    std::string banks;  // the displayed bank at each refresh told
    std::vector<t::Nanoseconds> flips;
    m.clock().set_refresh_listener(
        [&](std::uint64_t) { banks += static_cast<char>('0' + m.display().gdc().state().display_bank); });
    m.set_trace_listener([&](const TraceEvent& event) {
        if (const auto* out = std::get_if<PortOutput>(&event); out && out->port == bank_port::display) {
            flips.push_back(m.clock().now());
        }
    });
    const std::uint64_t start = m.clock().refreshes();
    ASSERT_EQ(m.dos().run_command("RETRACE"), (ExitStatus{0, Termination::normal}));
    m.clock().pass_to_next_refresh();
    EXPECT_EQ(banks, "0101");
    EXPECT_EQ(m.clock().refreshes() - start, 4u);
    ASSERT_EQ(flips.size(), 3u);
    for (std::size_t i = 0; i < flips.size(); ++i) {
        SCOPED_TRACE(i);
        const t::Nanoseconds into = flips[i] % t::refresh_period;
        EXPECT_GE(into, t::sync_start);
        EXPECT_LT(into, t::sync_start + 10 * t::instruction);  // a few instructions after it began
        if (i > 0) {
            EXPECT_EQ(flips[i] / t::refresh_period, flips[i - 1] / t::refresh_period + 1);
        }
    }
}

}  // namespace
}  // namespace lumo3d::pc98
