// A tiny program runs no longer than its instruction budget and, within it, takes no more of
// the host than the machine it runs on has: console memory, disk space.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "generated/x86_programs.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/dos/dos_files.hpp"
#include "pc98/machine.hpp"
#include "pc98/machine_fault.hpp"
#include "pc98/x86_processor.hpp"

namespace lumo3d::pc98 {
namespace {

namespace fs = std::filesystem;

// The budget fault that running `line` ends in, or "" without one.
std::string budget_fault(Machine& m, const std::string& line) {
    try {
        m.dos().run_command(line);
    } catch (const InstructionBudgetExhausted& fault) {
        return fault.what();
    }
    return "";
}

// FLOOD.COM writes 65280 bytes to the console at every call: the console keeps a bounded tail,
// and each byte costs the budget, so the flood ends with it.
TEST(DosLimits, AProgramThatFloodsTheConsoleTakesBoundedMemoryAndEndsWithItsBudget) {
    constexpr std::uint64_t budget = 40'000'000;
    Machine m;
    install_x86_processor(m, budget);
    m.dos().set_program_folder(x86_program_folder);
    EXPECT_EQ(budget_fault(m, "FLOOD").find("x86 processor: the budget of 40000000 instructions ran out at "), 0u);
    EXPECT_GT(m.console().written(), 2 * Console::kept_bytes);
    EXPECT_LE(m.console().written(), budget / DosFiles::console_byte_cost);
    EXPECT_LE(m.console().bytes().size(), 2 * Console::kept_bytes);
}

// FILL.COM writes a file for ever: it grows to the drive's free space and no further.
TEST(DosLimits, AProgramThatFillsTheDiskStopsAtTheDrivesFreeSpace) {
    const fs::path drive = fs::temp_directory_path() / ("lumo3d-dos-fill-" + std::to_string(::getpid()));
    fs::remove_all(drive);
    fs::create_directories(drive);
    constexpr std::uint64_t free_space = 1 << 20;
    Machine m;
    install_x86_processor(m, 5'000'000);
    m.dos().set_program_folder(x86_program_folder);
    m.dos().set_drive(drive, free_space);
    EXPECT_EQ(budget_fault(m, "FILL").find("x86 processor: the budget of 5000000 instructions ran out at "), 0u);
    EXPECT_EQ(fs::file_size(drive / "FILL.DAT"), free_space);
    EXPECT_EQ(m.dos().files().drive()->free_bytes(), 0u);
    fs::remove_all(drive);
}

}  // namespace
}  // namespace lumo3d::pc98
