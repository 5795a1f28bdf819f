#include "pc98/dos/dos.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pc98/keyboard.hpp"
#include "pc98/machine.hpp"
#include "pc98/machine_fault.hpp"
#include "tests/pc98/dos_call.hpp"

namespace lumo3d::pc98 {
namespace {

class DosTest : public ::testing::Test {
protected:
    Registers dos(std::uint16_t ax, Registers r = {}) { return call_dos(m, ax, r); }
    std::string console() const {
        const auto& bytes = m.console().bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    Machine m;
};

TEST_F(DosTest, SetAndGetInterruptVector) {
    Registers r;
    r.ds = 0x2345;
    r.dx = 0x0678;
    dos(0x2560, r);
    const Registers got = dos(0x3560);
    EXPECT_EQ(got.es, 0x2345);
    EXPECT_EQ(got.bx, 0x0678);
    EXPECT_EQ(m.vector(0x60), (FarPtr::at(0x2345, 0x0678)));
}

TEST_F(DosTest, AllocateFreeAndResizeReportThroughCarryAndAx) {
    Registers r;
    r.bx = 0x100;
    const Registers allocated = dos(0x4800, r);
    ASSERT_FALSE(allocated.carry());
    const std::uint16_t block = allocated.ax;
    EXPECT_LT(block, 0x2000);  // DOS never hands out the client area

    r.es = block;
    r.bx = 0x80;
    EXPECT_FALSE(dos(0x4A00, r).carry());
    r.bx = 0x1;
    EXPECT_FALSE(dos(0x4900, r).carry());

    r.es = static_cast<std::uint16_t>(block + 3);  // not the start of a block
    const Registers bad = dos(0x4900, r);
    EXPECT_TRUE(bad.carry());
    EXPECT_EQ(bad.ax, dos_error::invalid_block);

    r.bx = 0xFFFF;
    const Registers too_much = dos(0x4800, r);
    EXPECT_TRUE(too_much.carry());
    EXPECT_EQ(too_much.ax, dos_error::not_enough_memory);
    EXPECT_GT(too_much.bx, 0x1000);
}

TEST_F(DosTest, StandardOutputKeepsTheExactBytes) {
    const FarPtr text = FarPtr::at(0x2000, 0x0000);
    const std::string message = "\x1b[33m\x82\xa0$";
    m.memory().write_block(text, std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
    Registers r;
    r.ds = text.segment;
    r.dx = text.offset;
    dos(0x0900, r);  // up to the '$'
    r.bx = 1;
    r.cx = 2;
    const Registers written = dos(0x4000, r);
    EXPECT_EQ(written.ax, 2);
    r.dx = 0x0041;
    dos(0x0200, r);
    EXPECT_EQ(console(), "\x1b[33m\x82\xa0\x1b[A");

    r.bx = 5;
    const Registers bad = dos(0x4000, r);
    EXPECT_TRUE(bad.carry());
    EXPECT_EQ(bad.ax, dos_error::invalid_handle);
}

// The console's input functions read the keyboard BIOS's keys: 01h echoes, 07h and 08h do not,
// 0Bh and 06h with DL = FFh only look; a key without a character reads as 00h.
TEST_F(DosTest, KeyboardInputFunctionsReadTheKeysTypedAhead) {
    const auto keys = keys_for_text("ab\\\\");
    m.keyboard().type(std::get<std::vector<Key>>(keys));
    m.keyboard().type(Key{0x3A, 0x00});  // up arrow
    Registers r;
    EXPECT_EQ(dos(0x0B00).al(), 0xFF);
    EXPECT_EQ(dos(0x0100).al(), 'a');
    EXPECT_EQ(dos(0x0800).al(), 'b');
    r.dx = 0x00FF;
    const Registers direct = dos(0x0600, r);
    EXPECT_EQ(direct.al(), '\\');
    EXPECT_EQ(direct.flags & flag::zero, 0);
    EXPECT_EQ(dos(0x0700).al(), 0x00);
    EXPECT_EQ(dos(0x0B00).al(), 0x00);
    const Registers none = dos(0x0600, r);
    EXPECT_EQ(none.al(), 0);
    EXPECT_NE(none.flags & flag::zero, 0);
    r.dx = 'c';
    dos(0x0600, r);
    EXPECT_EQ(console(), "ac");
    try {
        dos(0x0800);
        ADD_FAILURE() << "no machine fault";
    } catch (const MachineFault& fault) {
        EXPECT_EQ(std::string(fault.what()).rfind("INT 21h function 08h waits for a key, and none is typed ahead", 0),
                  0u)
            << fault.what();
    }
}

TEST_F(DosTest, AProgramGetsAPspWithItsEnvironmentAndCommandTail) {
    ProgramStart seen;
    std::uint16_t environment = 0;
    std::string tail;
    m.dos().add_program("probe", [&](Machine& machine, const ProgramStart& start) {
        seen = start;
        Memory& mem = machine.memory();
        environment = mem.read16(FarPtr::at(start.psp, 0x2C));
        const std::uint8_t length = mem.read8(FarPtr::at(start.psp, 0x80));
        for (std::uint8_t i = 0; i < length; ++i) {
            tail += static_cast<char>(mem.read8(FarPtr::at(start.psp, static_cast<std::uint16_t>(0x81 + i))));
        }
        EXPECT_EQ(mem.read8(FarPtr::at(start.psp, static_cast<std::uint16_t>(0x81 + length))), 0x0D);
        EXPECT_EQ(mem.read16(FarPtr::at(start.psp, 0x00)), 0x20CD);
        EXPECT_EQ(machine.dos().current_psp(), start.psp);
        EXPECT_EQ(machine.cpu().ss, start.psp);
    });
    const auto status = m.dos().run_command("PROBE hello  R");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, (ExitStatus{0, Termination::normal}));
    EXPECT_EQ(seen.name, "PROBE");
    EXPECT_EQ(tail, " hello  R");
    ASSERT_NE(environment, 0);
    std::string env;
    for (std::uint16_t i = 0; i < 40; ++i) {
        env += static_cast<char>(m.memory().read8(FarPtr::at(environment, i)));
    }
    EXPECT_EQ(env.substr(0, 9), std::string("PATH=A:\\\0", 9));
}

TEST_F(DosTest, ExitCodesAndMemoryComeBackToTheCaller) {
    m.dos().add_program("fails", [](Machine& machine, const ProgramStart&) {
        machine.cpu().ax = 0x4C07;
        machine.interrupt(0x21);
        ADD_FAILURE() << "terminate returned";
    });
    const Registers before = m.cpu();
    const auto status = m.dos().run_command("fails.com");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, (ExitStatus{7, Termination::normal}));
    EXPECT_EQ(m.cpu(), before);

    // The block it had is free again: the largest block is as large as before.
    Registers r;
    r.bx = 0xFFFF;
    const std::uint16_t largest_after = dos(0x4800, r).bx;
    m.dos().run_command("fails");
    EXPECT_EQ(dos(0x4800, r).bx, largest_after);
}

TEST_F(DosTest, StayingResidentKeepsTheRequestedParagraphsAndTheRoutinesInThem) {
    FarPtr kept_routine;
    FarPtr lost_routine;
    m.dos().add_program("tsr", [&](Machine& machine, const ProgramStart& start) {
        kept_routine = FarPtr::at(static_cast<std::uint16_t>(start.psp + 0x10), 0);
        lost_routine = FarPtr::at(static_cast<std::uint16_t>(start.psp + 0x30), 0);
        machine.add_routine(kept_routine, {"kept", ReturnBy::iret, RoutineRole::program, {}});
        machine.add_routine(lost_routine, {"lost", ReturnBy::iret, RoutineRole::program, {}});
        machine.cpu().ax = 0x3100;
        machine.cpu().dx = 0x20;
        machine.interrupt(0x21);
    });
    EXPECT_EQ(m.dos().run_command("TSR"), (ExitStatus{0, Termination::resident}));
    EXPECT_TRUE(m.has_routine(kept_routine));
    EXPECT_EQ(m.dos().arena().size_of(static_cast<std::uint16_t>(kept_routine.segment - 0x10)), 0x20);
}

TEST_F(DosTest, RoutinesOfAnEndedProgramAreGone) {
    FarPtr routine;
    m.dos().add_program("brief", [&](Machine& machine, const ProgramStart& start) {
        routine = FarPtr::at(static_cast<std::uint16_t>(start.psp + 0x10), 0);
        machine.add_routine(routine, {"brief", ReturnBy::iret, RoutineRole::program, {}});
    });
    m.dos().run_command("BRIEF");
    EXPECT_FALSE(m.has_routine(routine));
}

TEST_F(DosTest, AnUnknownCommandIsReported) {
    EXPECT_FALSE(m.dos().run_command("NOSUCH X").has_value());
    EXPECT_EQ(console(), "Bad command or file name\r\n");
}

TEST_F(DosTest, DivideOverflowEndsAHostProgramWithADistinctStatus) {
    const ExitStatus status = m.dos().run_host_program("client", [&] { m.raise_divide_error(); });
    EXPECT_EQ(status, (ExitStatus{divide_overflow_exit_code, Termination::divide_error}));
    EXPECT_EQ(console(), "\r\nDivide overflow\r\n");
}

// The program folder gives programs as the drive gives files: a symbolic link in it to a
// program outside, a FIFO or a folder named like a program are no programs, and nothing but
// a regular file is opened.
TEST_F(DosTest, OnlyARegularFileInTheProgramFolderIsAProgram) {
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / ("lumo3d-dos-programs-" + std::to_string(::getpid()));
    fs::remove_all(top);
    fs::create_directories(top / "programs" / "FOLDER.COM");
    std::ofstream(top / "OUTSIDE.COM", std::ios::binary) << "\xCD\x20";  // INT 20h
    fs::create_symlink(top / "OUTSIDE.COM", top / "programs" / "LINKED.COM");
    ASSERT_EQ(::mkfifo((top / "programs" / "PIPE.COM").c_str(), 0644), 0);
    m.dos().set_program_folder(top / "programs");
    for (const char* name : {"LINKED", "PIPE", "FOLDER", "OUTSIDE"}) {
        SCOPED_TRACE(name);
        const std::uint64_t before = m.console().written();
        EXPECT_FALSE(m.dos().run_command(name).has_value());
        const std::vector<std::uint8_t> said = m.console().bytes_since(before);
        EXPECT_EQ(std::string(said.begin(), said.end()), "Bad command or file name\r\n");
        EXPECT_FALSE(Dos::has_program_file(top / "programs", name));
    }
    fs::remove_all(top);
}

}  // namespace
}  // namespace lumo3d::pc98
