#include "pc98/keyboard.hpp"

#include <gtest/gtest.h>

#include "pc98/dos/dos.hpp"
#include "pc98/machine.hpp"
#include "pc98/machine_fault.hpp"

namespace lumo3d::pc98 {
namespace {

Registers bios(Machine& m, std::uint16_t ax, std::uint16_t bx = 0x5555) {
    m.cpu().ax = ax;
    m.cpu().bx = bx;
    m.interrupt(0x18);
    return m.cpu();
}

TEST(Keyboard, TextBecomesTheKeysOfThePc98Keyboard) {
    const auto keys = keys_for_text("qQ1! \\r\\e\\\\_");
    ASSERT_TRUE(std::holds_alternative<std::vector<Key>>(keys));
    const std::vector<Key> expected = {{0x10, 'q'},  {0x10, 'Q'},  {0x01, '1'},  {0x01, '!'}, {0x34, ' '},
                                       {0x1C, 0x0D}, {0x00, 0x1B}, {0x0D, '\\'}, {0x33, '_'}};
    EXPECT_EQ(std::get<std::vector<Key>>(keys), expected);
    for (const char* bad : {"a\\", "\\x", "\x80", "\t"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(std::holds_alternative<std::string>(keys_for_text(bad)));
    }
}

TEST(Keyboard, SenseLeavesTheKeyAndReadTakesIt) {
    Machine m;
    EXPECT_EQ(bios(m, 0x0100).bh(), 0);
    m.keyboard().type(std::get<std::vector<Key>>(keys_for_text("ab")));
    const Registers sensed = bios(m, 0x0100);
    EXPECT_EQ(sensed.bh(), 1);
    EXPECT_EQ(sensed.ax, 0x1D61);
    EXPECT_EQ(bios(m, 0x0100).ax, 0x1D61);
    EXPECT_EQ(bios(m, 0x0000).ax, 0x1D61);
    EXPECT_EQ(bios(m, 0x0000).ax, 0x2D62);
    EXPECT_EQ(bios(m, 0x0100).bh(), 0);
    // Nobody can type the key that a waiting read wants: the machine stops instead of hanging.
    EXPECT_THROW(bios(m, 0x0000), MachineFault);
}

// A front end that watches the machine types keys while a program waits: a read goes on
// asking, a refresh at a time, until a key is there; a sense asks once and answers at once.
TEST(Keyboard, AReadWaitsRefreshByRefreshForTheKeyAKeyWaitTypes) {
    Machine m;
    std::vector<Keyboard::KeyRequest> asked;
    m.keyboard().set_key_wait([&](Keyboard::KeyRequest request) {
        asked.push_back(request);
        if (asked.size() == 4) {
            m.keyboard().type(Key{0x1C, 0x0D});
        }
    });
    EXPECT_EQ(bios(m, 0x0100).bh(), 0);
    ASSERT_EQ(asked, std::vector<Keyboard::KeyRequest>{Keyboard::KeyRequest::sense});
    const std::uint64_t refreshes = m.clock().refreshes();
    EXPECT_EQ(bios(m, 0x0000).ax, 0x1C0D);
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked.back(), Keyboard::KeyRequest::read);
    EXPECT_EQ(m.clock().refreshes() - refreshes, 2u);  // asked, then after each of two refreshes

    // A key wait may stop the machine instead.
    m.keyboard().set_key_wait([](Keyboard::KeyRequest) { throw MachineStop("closed"); });
    EXPECT_THROW(bios(m, 0x0000), MachineStop);
}

TEST(ConventionalMemory, ADosOnlyMachineHandsOutAll640Kilobytes) {
    for (const auto memory : {memory_map::DosMemory::below_client_area, memory_map::DosMemory::whole}) {
        MachineConfig config;
        config.dos_memory = memory;
        Machine m(config);
        std::uint16_t block_end = 0;
        m.dos().add_program("probe", [&](Machine&, const ProgramStart& start) {
            block_end = static_cast<std::uint16_t>(start.psp + start.block_paragraphs);
        });
        m.dos().run_command("PROBE");
        EXPECT_EQ(block_end, memory == memory_map::DosMemory::whole ? memory_map::conventional_end_segment
                                                                    : memory_map::arena_end_segment);
    }
}

}  // namespace
}  // namespace lumo3d::pc98
