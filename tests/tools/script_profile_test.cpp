// lumo3d run --profile: a table of the script's service calls as LUMO3D.COM ran them, with
// their function names, x86 instructions and estimated 80386 clocks.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/fresh_machine.hpp"
#include "tools/script/runner.hpp"
#include "tools/script/service_profile.hpp"

namespace lumo3d::tools::script {
namespace {

struct Row {
    std::size_t line = 0;
    std::string function;
    std::uint64_t instructions = 0;
    std::uint64_t clocks = 0;
};

// The table's call rows ("LINE  NAME (N)  INSTRUCTIONS  CLOCKS"), and its total row.
std::vector<Row> rows_of(const std::string& table, Row& total) {
    std::vector<Row> rows;
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Row row;
        std::string number;
        if (words >> row.line >> row.function >> number >> row.instructions >> row.clocks) {
            row.function += " " + number;
            rows.push_back(row);
        } else if (line.find("total of") != std::string::npos) {
            std::istringstream t(line.substr(line.find("call")));
            std::string calls;
            t >> calls >> total.instructions >> total.clocks;
        }
    }
    return rows;
}

// The display set up and a frame buffer at 3000:0000 cleared (101) and transferred (100),
// then a number without an operation.
constexpr const char* frame_script =
    "dos LUMO3D\n"
    "call 14\n"
    "fill 2000:0100 56 0\n"
    "write 2000:012E far 3000:0000\n"
    "write 2000:0000 far 2000:0100\n"
    "call 13 2000:0000\n"
    "call 101\n"
    "call 100\n"
    "call 103\n";

TEST(ScriptProfile, EachServiceCallShowsItsFunctionInstructionsAndClocks) {
    std::ostringstream out, errors;
    MachineOptions machine;
    machine.program_folder = LUMO3D_PROGRAM_FOLDER;
    ASSERT_EQ(run_script_text("frame.l3d", frame_script, pc98::ColorMode::never, out, errors, HostFiles::allowed,
                              machine, {}, true),
              exit_success)
        << errors.str();
    Row total;
    const std::vector<Row> rows = rows_of(errors.str(), total);
    const std::vector<std::pair<std::size_t, std::string>> expected = {{2, "start_graphics (14)"},
                                                                       {6, "set_environment (13)"},
                                                                       {7, "clear_frame (101)"},
                                                                       {8, "transfer_frame (100)"},
                                                                       {9, "unknown (103)"}};
    ASSERT_EQ(rows.size(), expected.size()) << errors.str();
    std::uint64_t instructions = 0, clocks = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].line, expected[i].first);
        EXPECT_EQ(rows[i].function, expected[i].second);
        EXPECT_GT(rows[i].instructions, 0u) << rows[i].function;
        // No form in the table takes fewer than 2 clocks.
        EXPECT_GE(rows[i].clocks, 2 * rows[i].instructions) << rows[i].function;
        instructions += rows[i].instructions;
        clocks += rows[i].clocks;
    }
    // Clearing 64,000 bytes takes more than a clock a byte on a 386, even with REP STOSD.
    EXPECT_GT(rows[2].clocks, 64000u);
    // The 32,000 bytes of four planes are written a byte or a word at a time, each at least a store.
    EXPECT_GT(rows[3].instructions, 8000u);
    // A number without an operation costs the dispatch alone, and no count runs over into the next.
    EXPECT_LT(rows[4].instructions, 200u);
    EXPECT_EQ(total.instructions, instructions);
    EXPECT_EQ(total.clocks, clocks);
}

TEST(ScriptProfile, FunctionNamesAreTheEnumsNames) {
    EXPECT_EQ(service_function_name(0), "render_scene");
    EXPECT_EQ(service_function_name(50), "transform_scene_camera");
    EXPECT_EQ(service_function_name(102), "fill_textured_polygon");
    EXPECT_EQ(service_function_name(1), "unknown");
    EXPECT_EQ(service_function_name(0xFFFF), "unknown");
}

}  // namespace
}  // namespace lumo3d::tools::script
