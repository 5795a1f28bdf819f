#include "tools/refresh_loop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc98/display/display_picture.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/machine_fault.hpp"

namespace lumo3d::tools {
namespace {

using pc98::Machine;

void bios(Machine& m, std::uint8_t ah) {
    m.cpu().ax = static_cast<std::uint16_t>(ah << 8);
    m.interrupt(0x18);
}

// Graphics on, the two banks told apart: bank 1's first row of dots set on the blue plane.
void show_two_banks(Machine& m) {
    bios(m, 0x40);
    auto plane = m.display().graphics().plane(1, 0);
    std::fill(plane.begin(), plane.begin() + pc98::GraphicsMemory::row_bytes, std::uint8_t{0xFF});
}

std::uint8_t bank(const Machine& m) {
    return m.display().gdc().state().display_bank;
}

// A native program that flips the displayed bank every second refresh, four times, waiting for
// each refresh as a program waits for the retrace.
void add_flipper(Machine& m) {
    m.dos().add_program("FLIPPER", [](Machine& machine, const pc98::ProgramStart&) {
        for (int flip = 0; flip < 4; ++flip) {
            machine.out8(pc98::bank_port::display, static_cast<std::uint8_t>((flip + 1) & 1));
            machine.clock().pass_to_next_refresh();
            machine.clock().pass_to_next_refresh();
        }
    });
}

TEST(RefreshLoop, TheViewerSeesEveryRefreshWithThePictureAsItStandsThen) {
    Machine m;
    show_two_banks(m);
    add_flipper(m);
    std::vector<std::uint64_t> numbers;
    std::string banks, changes;
    std::vector<pc98::RgbImage> pictures;
    RefreshLoop loop(m, [&](const Refresh& refresh) {
        numbers.push_back(refresh.number());
        banks += static_cast<char>('0' + bank(refresh.machine()));
        changes += refresh.changed() ? 'c' : '-';
        EXPECT_TRUE(refresh.graphics_shown());
        EXPECT_TRUE(refresh.picture() == pc98::render_displayed_page(refresh.machine().display()));
        pictures.push_back(refresh.picture());
    });
    const std::uint64_t first = m.clock().refreshes();
    ASSERT_TRUE(m.dos().run_command("FLIPPER").has_value());
    ASSERT_EQ(numbers.size(), 8u);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(numbers[i], first + i);
    }
    EXPECT_EQ(banks, "11001100");
    EXPECT_EQ(changes, "c-c-c-c-");
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_FALSE(pictures[0] == pictures[2]);

    // A host that drives the machine itself waits for the next refresh.
    loop.wait_for_refresh();
    EXPECT_EQ(numbers.size(), 9u);
    bios(m, 0x41);
    EXPECT_TRUE(loop.picture() == pc98::RgbImage(pc98::screen_width, pc98::screen_rasters));
}

TEST(RefreshLoop, AStopRequestedAtARefreshEndsTheRunThere) {
    Machine m;
    add_flipper(m);
    std::uint64_t seen = 0;
    RefreshLoop loop(m, [&](const Refresh&) {
        if (++seen == 3) {
            loop.request_stop();
        }
    });
    EXPECT_THROW(m.dos().run_command("FLIPPER"), pc98::MachineStop);
    EXPECT_EQ(seen, 3u);
    EXPECT_EQ(bank(m), 0);  // the second flip ran, the third did not
}

// A live front end: a program waiting for a key lets refreshes go on, and the key the viewer
// types at a refresh is the one the program gets.
TEST(RefreshLoop, WithALiveKeyWaitAProgramWaitsForTheKeyTheViewerTypes) {
    Machine m;
    std::uint16_t got = 0;
    m.dos().add_program("WAITKEY", [&](Machine& machine, const pc98::ProgramStart&) {
        bios(machine, 0x00);
        got = machine.cpu().ax;
    });
    std::uint64_t seen = 0;
    RefreshLoop loop(m, [&](const Refresh& refresh) {
        if (++seen == 5) {
            refresh.machine().keyboard().type(pc98::Key{0x3A, 0x00});  // up arrow
        }
    });
    loop.set_key_wait([](pc98::Keyboard::KeyRequest) {});
    ASSERT_TRUE(m.dos().run_command("WAITKEY").has_value());
    EXPECT_EQ(got, 0x3A00);
    EXPECT_EQ(seen, 5u);

    // A stop requested while a program waits for a key ends the wait.
    loop.request_stop();
    EXPECT_THROW(m.dos().run_command("WAITKEY"), pc98::MachineStop);
    EXPECT_EQ(seen, 5u);
}

}  // namespace
}  // namespace lumo3d::tools
