// The service fuzzer resets one ServiceMachine before each input instead of building one: every
// kept input must play on the reset machine exactly as on one just built, with the same
// differences, the same calls and outcomes, and the same machines at the end.
// LUMO3D_RESET_CORPUS=DIR plays the inputs of DIR instead (a campaign's corpus, say), to look
// for what a reset leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/call_sequence.hpp"

namespace lumo3d::fuzz {
namespace {

using testing::ServiceMachine;

struct Played {
    std::vector<std::string> differences;
    std::string log;  // each step, its fault or exit among them
};

Played play(ServiceMachine& machine, const std::vector<std::uint8_t>& input) {
    Played played;
    machine.set_difference_handler([&](const std::string& d) { played.differences.push_back(d); });
    std::ostringstream log;
    play_call_sequence(machine, input, &log);
    machine.set_difference_handler([](const std::string&) {});
    played.log = log.str();
    return played;
}

void expect_same_machine(pc98::Machine& a, pc98::Machine& b, const std::string& which) {
    EXPECT_EQ(std::memcmp(a.memory().ram(), b.memory().ram(), pc98::Memory::size), 0) << which << ": RAM";
    for (std::uint8_t bank = 0; bank < pc98::GraphicsMemory::banks; ++bank) {
        for (std::uint8_t p = 0; p < pc98::GraphicsMemory::planes; ++p) {
            const auto pa = a.display().graphics().plane(bank, p);
            const auto pb = b.display().graphics().plane(bank, p);
            EXPECT_TRUE(std::equal(pa.begin(), pa.end(), pb.begin())) << which << ": plane " << +p;
        }
    }
    EXPECT_EQ(a.display().charger().state(), b.display().charger().state()) << which;
    EXPECT_EQ(a.display().graphics().state(), b.display().graphics().state()) << which;
    EXPECT_EQ(a.display().gdc().state(), b.display().gdc().state()) << which;
    EXPECT_EQ(a.display().palette().state(), b.display().palette().state()) << which;
    const auto& ea = a.expanded_memory().state();
    const auto& eb = b.expanded_memory().state();
    EXPECT_EQ(ea.free_pages, eb.free_pages) << which;
    for (std::uint16_t page = 0; page < ea.total_pages; ++page) {
        const auto pa = a.expanded_memory().held_page(page);
        const auto pb = b.expanded_memory().held_page(page);
        EXPECT_TRUE(pa.size() == pb.size() && std::equal(pa.begin(), pa.end(), pb.begin()))
            << which << ": expanded memory page " << page;
    }
    EXPECT_EQ(a.cpu(), b.cpu()) << which;
    EXPECT_EQ(a.console().bytes(), b.console().bytes()) << which;
    EXPECT_EQ(a.dos().current_psp(), b.dos().current_psp()) << which;
}

TEST(ServiceFuzzerReset, EveryKeptInputPlaysOnAResetMachineAsOnOneJustBuilt) {
    std::vector<std::filesystem::path> files;
    const char* corpus = std::getenv("LUMO3D_RESET_CORPUS");
    for (const auto& entry : std::filesystem::directory_iterator(corpus ? corpus : LUMO3D_SERVICE_CORPUS)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 10u);
    ServiceMachine kept(ServiceMachine::Partner::program, [](const std::string&) {});
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ServiceMachine fresh(ServiceMachine::Partner::program, [](const std::string&) {});
        const Played built = play(fresh, input);
        kept.reset();
        const Played reset = play(kept, input);
        EXPECT_EQ(reset.differences, built.differences);
        EXPECT_EQ(reset.log, built.log);
        EXPECT_EQ(kept.trace_lines(), fresh.trace_lines());
        expect_same_machine(kept.machine(), fresh.machine(), "the native resident's machine");
        expect_same_machine(kept.program_machine(), fresh.program_machine(), "LUMO3D.COM's machine");
    }
}

}  // namespace
}  // namespace lumo3d::fuzz
