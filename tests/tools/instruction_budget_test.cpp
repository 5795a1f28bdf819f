// The x86 processor's instruction budget: each program and each service call of a script has
// its own, and running out is a machine fault that names the budget, the address and the program.
// The native resident's service calls have a budget of stack frames instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>

#include "generated/lumo3d_com_layout.hpp"
#include "tests/tools/script_runs.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d::tools::script {
namespace {

// Runs `text` with LUMO3D.COM (--path) and the given budget.
RunResult run_with_budget(const std::string& text, std::uint64_t budget) {
    std::ostringstream out;
    std::ostringstream errors;
    const MachineOptions options{dos_program::folder, true, budget};
    const int code = run_script_text("test.l3d", text, pc98::ColorMode::never, out, errors, HostFiles::denied, options);
    return RunResult{code, out.str(), errors.str()};
}

// The smallest budget `text` runs with, found by halving.
std::uint64_t least_budget(const std::string& text) {
    std::uint64_t low = 1, high = 200'000;  // low fails, high succeeds
    EXPECT_EQ(run_with_budget(text, high).exit_code, exit_success);
    while (high - low > 1) {
        const std::uint64_t middle = low + (high - low) / 2;
        (run_with_budget(text, middle).exit_code == exit_success ? high : low) = middle;
    }
    return high;
}

TEST(InstructionBudget, EachProgramHasItsOwnAndOneInstructionTooFewStopsIt) {
    const std::string install_and_remove = "dos LUMO3D\ndos LUMO3D R\n";
    const std::uint64_t least = least_budget(install_and_remove);
    // Twice as many programs, twice the instructions in all: each program has its own budget.
    const RunResult twice = run_with_budget(install_and_remove + install_and_remove, least);
    EXPECT_EQ(twice.exit_code, exit_success) << twice.errors;
    EXPECT_EQ(twice.errors, "");

    const RunResult short_of_one = run_with_budget(install_and_remove, least - 1);
    EXPECT_EQ(short_of_one.exit_code, exit_failure);
    const std::regex message(
        "test\\.l3d:[12]: machine fault: x86 processor: the budget of " + std::to_string(least - 1) +
        " instructions ran out at [0-9A-F]{4}:[0-9A-F]{4} in LUMO3D \\(--max-instructions raises it\\)\n");
    EXPECT_TRUE(std::regex_match(short_of_one.errors, message)) << short_of_one.errors;
}

// A filler set to an address in LUMO3D.COM's own data (its record): function 73 calls it and
// runs those bytes as code, which never comes back.
TEST(InstructionBudget, AServiceCallIntoDataRunsOutOfItsBudgetInTheResident) {
    const RunResult where = run_with_budget("dos LUMO3D\nread 0000:01E8 far 1\n", 1'000'000);
    ASSERT_EQ(where.exit_code, exit_success) << where.errors;
    const std::size_t at = where.out.find("0000:01E8 far ");
    ASSERT_NE(at, std::string::npos) << where.out;
    const auto psp = static_cast<std::uint16_t>(std::stoul(where.out.substr(at + 14, 4), nullptr, 16));
    char record[16];
    std::snprintf(record, sizeof record, "%04X:0840", static_cast<unsigned>(psp + dos_program::data_paragraph));

    const std::string reproducer = std::string("dos LUMO3D\n") + "write 2000:0000 far " + record +
                                   "\n"
                                   "call 7 2000:0000\n"
                                   "write 2200:0004 i16 3 -100 -100 100 -100 0 100\n"
                                   "write 2210:0000 i16 0 1 2 3 4 5 6 7\n"
                                   "write 2000:0010 far 2200:0000 2210:0000\n"
                                   "call 73 2000:0010\n";
    const RunResult r = run_with_budget(reproducer, 2'000'000);
    EXPECT_EQ(r.exit_code, exit_failure);
    const std::regex message(
        "test\\.l3d:7: machine fault: x86 processor: the budget of 2000000 instructions ran out at "
        "[0-9A-F]{4}:[0-9A-F]{4} in LUMO3D \\(--max-instructions raises it\\)\n");
    EXPECT_TRUE(std::regex_match(r.errors, message)) << r.errors;
}

// A root whose thousand children are all node B, whose thousand are all C, whose thousand are
// all the leaf D: function 0 would walk a thousand million nodes, some minutes of the native
// resident, which stops at a million instead.
TEST(InstructionBudget, ANativeWalkOfEveryPathOfASharedTreeRunsOutOfItsFrames) {
    std::string text =
        "dos LUMO3D\n"
        "fill 2000:0000 2000h 0\n"
        "write 2000:0000 far 2000:0800 2000:0900 2000:0A00 2000:1000 2000:1300 0:0 0:0 2000:0400 2000:0440 "
        "2000:0B00 2000:0C00\n"
        "write 2000:002E far 3000:0000 C000:0000\n"
        "write 2000:0040 far 2000:0000\n"
        "call 13 2000:0040\n"
        "write 2000:0130 i16 0\n"
        "write 2000:0132 far 3000:0000\n";
    // Each node without models (FFFFFFFFh), so only its children are visited.
    for (const char* node : {"3000", "4000", "5000", "6000"}) {
        text += std::string("fill ") + node + ":0000 80h 0FFh\n";
    }
    for (const auto& [node, child] : {std::pair{"3000", "4000"}, {"4000", "5000"}, {"5000", "6000"}}) {
        text += std::string("write ") + node + ":007E i16 999\n";
        std::string children = std::string("write ") + node + ":0080 far";
        for (int i = 0; i < 1000; ++i) {
            children += std::string(" ") + child + ":0000";
        }
        text += children + "\n";
    }
    text += "write 2000:0040 far 2000:0100\ncall 0 2000:0040\n";

    const RunResult r = run_text(text, HostFiles::denied);
    EXPECT_EQ(r.exit_code, exit_failure);
    EXPECT_EQ(r.errors,
              "test.l3d:20: machine fault: the budget of 1000000 native stack frames in one call ran out at "
              "0324:1FA6 (the node tree is too deep or has a cycle)\n");
}

}  // namespace
}  // namespace lumo3d::tools::script
