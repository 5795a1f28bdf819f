// Running scripts on a fresh machine: what each command does to the machine and prints, how
// expect failures, program exits and machine faults end up in the output and the exit status.

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "pc98/machine.hpp"
#include "tests/tools/script_runs.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/script/parser.hpp"
#include "tools/script/runner.hpp"
#include "tools/script/script_output.hpp"

namespace lumo3d::tools::script {
namespace {

// The lines of `text`, without their newlines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The four hex digits after "name=" in a line that int printed.
std::string register_in(const std::string& line, std::string_view name) {
    const std::size_t at = line.find(std::string(name) + "=");
    return at == std::string::npos ? "" : line.substr(at + name.size() + 1, 4);
}

TEST(ScriptRun, AScriptThatDoesNotParseRunsNothingAndExitsWith2) {
    const RunResult r = run_text(
        "dos LUMO3D\n"
        "write 2000:0000 u8 1\n"
        "read 2000:0000 q8 1\n"
        "expect 2000:0000 u8 2\n"
        "fill 2000:0000\n");
    EXPECT_EQ(r.exit_code, exit_unparsable);
    EXPECT_EQ(r.out, "") << "the install banner shows that a line ran";
    EXPECT_EQ(r.errors,
              "test.l3d:3: unknown type 'q8' (types: u8 i8 u16 i16 u32 i32 far)\n"
              "test.l3d:5: usage: fill ADDR N BYTE (1 argument given)\n");
}

TEST(ScriptRun, EmptyScriptSucceedsSilently) {
    const RunResult r = run_text("# nothing\n\n");
    EXPECT_EQ(r.exit_code, exit_success);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.errors, "");
}

TEST(ScriptRun, EveryTypeRoundTripsThroughWriteReadAndExpect) {
    const RunResult r = run_text(
        "write 2000:0000 u8 0 255 0x7F\n"
        "read 2000:0000 u8 3\n"
        "expect 2000:0000 u8 0 0FFh 127\n"
        "write 2000:0010 i8 -128 127 0FFh\n"
        "read 2000:0010 i8 3\n"
        "read 2000:0010 u8 3\n"
        "write 2000:0020 u16 65535 0x1234\n"
        "read 2000:0020 u16 2\n"
        "read 2000:0020 u8 4\n"
        "write 2000:0030 i16 -32768 32767 -1\n"
        "read 2000:0030 i16 3\n"
        "expect 2000:0030 u16 32768 7FFFh 65535\n"
        "write 2000:0040 u32 4294967295 0x12345678\n"
        "read 2000:0040 u32 2\n"
        "read 2000:0044 u16 2\n"
        "write 2000:0050 i32 -2147483648 2147483647 -2\n"
        "read 2000:0050 i32 3\n"
        "expect 2000:0050 i32 80000000h 7FFFFFFFh 0FFFFFFFEh\n"
        "write 2000:0060 far 1234:5678 -1 0:0\n"
        "read 2000:0060 far 3\n"
        "read 2000:0060 u16 6\n"
        "expect 2000:0064 far FFFF:FFFF\n"
        "expect 2000:0064 u32 4294967295\n");
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.exit_code, exit_success);
    EXPECT_EQ(r.out,
              "2000:0000 u8 0 255 127\n"
              "2000:0010 i8 -128 127 -1\n"
              "2000:0010 u8 128 127 255\n"
              "2000:0020 u16 65535 4660\n"
              "2000:0020 u8 255 255 52 18\n"
              "2000:0030 i16 -32768 32767 -1\n"
              "2000:0040 u32 4294967295 305419896\n"
              "2000:0044 u16 22136 4660\n"
              "2000:0050 i32 -2147483648 2147483647 -2\n"
              "2000:0060 far 1234:5678 FFFF:FFFF 0000:0000\n"
              "2000:0060 u16 22136 4660 65535 65535 0 0\n");
}

TEST(ScriptRun, ReadShowsTheAddressAsWritten) {
    const RunResult r = run_text(
        "write 2000:0100 u8 7\n"
        "read 2000:100 u8 1\n"
        "read 1FF0:0200 u8 1\n"  // the same byte through another segment
        "read 2000:0100 u8 1\n");
    EXPECT_EQ(r.out,
              "2000:100 u8 7\n"
              "1FF0:0200 u8 7\n"
              "2000:0100 u8 7\n");
}

TEST(ScriptRun, WritesWrapWithinTheSegmentAtOffsetFFFF) {
    const RunResult r = run_text(
        "fill 2000:0000 4 0\n"
        "fill 3000:0000 4 0\n"
        "write 2000:FFFF u16 0x1234\n"
        "write 2000:FFFE u32 0xAABBCCDD\n"  // 2000:FFFE..0001
        "read 2000:FFFE u8 2\n"
        "read 2000:0000 u8 2\n"
        "read 3000:0000 u8 4\n"  // linear 30000h, where a write that left its segment would land
        "write 2000:FFFF u8 1 2 3\n"
        "read 2000:0000 u8 2\n"
        "write 2000:FFFE far 1111:2222 3333:4444\n"
        "read 2000:FFFE far 1\n"
        "read 2000:0002 far 1\n");
    EXPECT_EQ(r.out,
              "2000:FFFE u8 221 204\n"
              "2000:0000 u8 187 170\n"
              "3000:0000 u8 0 0 0 0\n"
              "2000:0000 u8 2 3\n"
              "2000:FFFE far 1111:2222\n"
              "2000:0002 far 3333:4444\n");
    EXPECT_EQ(r.exit_code, exit_success);
}

TEST(ScriptRun, FillStoresExactlyNBytes) {
    const RunResult r = run_text(
        "fill 2000:0000 8 0\n"
        "fill 2000:0002 3 0AAh\n"
        "read 2000:0000 u8 8\n"
        "fill 2000:0000 0 -1\n"  // nothing
        "read 2000:0000 u8 1\n"
        "fill 2000:FFFE 4 -1\n"  // wraps to 2000:0000
        "read 2000:0000 u8 3\n"
        "fill 2000:0000 65536 5\n"
        "expect 2000:0000 u8 5\n"
        "expect 2000:FFFF u8 5\n");
    EXPECT_EQ(r.out,
              "2000:0000 u8 0 0 170 170 170 0 0 0\n"
              "2000:0000 u8 0\n"
              "2000:0000 u8 255 255 170\n");
    EXPECT_EQ(r.exit_code, exit_success);
}

TEST(ScriptRun, AFailedExpectIsReportedAndTheScriptGoesOn) {
    const RunResult r = run_text(
        "write 2000:0000 i16 1 2 3\n"
        "expect 2000:0000 i16 1 2 3\n"
        "expect 2000:0000 i16 1 -5 3\n"
        "expect 2000:0000 i16 9 2 8\n"
        "expect 2000:0000 far -1\n"
        "read 2000:0000 i16 1\n");
    EXPECT_EQ(r.exit_code, exit_failure);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.out,
              "FAIL line 3: 2000:0000 i16 expected 1 -5 3, found 1 2 3 (index 1 differs)\n"
              "FAIL line 4: 2000:0000 i16 expected 9 2 8, found 1 2 3 (indexes 0, 2 differ)\n"
              "FAIL line 5: 2000:0000 far expected FFFF:FFFF, found 0002:0001 (index 0 differs)\n"
              "2000:0000 i16 1\n");
}

TEST(ScriptRun, IntSetsTheGivenRegistersKeepsTheOthersAndPrintsThemAll) {
    const RunResult r = run_text(
        "int 0F0h ax=1 bx=2 cx=3 dx=4 si=5 di=6 bp=7 ds=2000h es=-1\n"  // a vector with an empty routine
        "int 0F0h cx=0ABCDh\n"
        "int 0F0h\n");
    EXPECT_EQ(r.exit_code, exit_success);
    EXPECT_EQ(r.out,
              "ax=0001 bx=0002 cx=0003 dx=0004 si=0005 di=0006 bp=0007 ds=2000 es=FFFF\n"
              "ax=0001 bx=0002 cx=ABCD dx=0004 si=0005 di=0006 bp=0007 ds=2000 es=FFFF\n"
              "ax=0001 bx=0002 cx=ABCD dx=0004 si=0005 di=0006 bp=0007 ds=2000 es=FFFF\n");
}

TEST(ScriptRun, ADosVectorSetWithFunction25hComesBackWithFunction35h) {
    const RunResult r = run_text(
        "int 21h ax=3560h\n"
        "int 21h ax=2560h ds=2345h dx=6789h\n"
        "read 0000:0180 far 1\n"
        "int 21h ax=3560h bx=0 es=0\n");
    EXPECT_EQ(r.exit_code, exit_success);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(register_in(lines[0], "es") + ":" + register_in(lines[0], "bx"), "2345:6789")
        << "the vector had that value before";
    EXPECT_EQ(lines[1], "ax=2560 bx=" + register_in(lines[0], "bx") +
                            " cx=0000 dx=6789 si=0000 di=0000 bp=0000 ds=2345 es=" + register_in(lines[0], "es"));
    EXPECT_EQ(lines[2], "0000:0180 far 2345:6789");
    EXPECT_EQ(lines[3], "ax=3560 bx=6789 cx=0000 dx=6789 si=0000 di=0000 bp=0000 ds=2345 es=2345");
}

TEST(ScriptRun, TraceShowsTheDosCallsWhileOn) {
    const RunResult r = run_text(
        "int 21h ax=3000h\n"
        "trace on\n"
        "int 21h ax=0241h dx=0041h bx=1 cx=2\n"
        "int 0F0h\n"  // not a system service: no trace line
        "trace off\n"
        "int 21h ax=3000h\n");
    EXPECT_EQ(r.exit_code, exit_success);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 6u) << r.out;
    EXPECT_EQ(register_in(lines[0], "ax"), "1E03");
    EXPECT_EQ(lines[1], "int 21 ax=0241 bx=0001 cx=0002 dx=0041");
    EXPECT_EQ(lines[2], "A");  // the character DOS wrote, between the call and the registers
    EXPECT_EQ(lines[3].substr(0, 31), "ax=0241 bx=0001 cx=0002 dx=0041");
    EXPECT_EQ(lines[4], lines[3]);
    EXPECT_EQ(register_in(lines[5], "ax"), "1E03");
}

// The trace lines of a DOS program's calls fall between its console text in the order the
// calls happen: each write call comes before the text it writes.
TEST(ScriptRun, TraceLinesAndConsoleTextOfAProgramKeepTheirOrder) {
    const RunResult r = run_text(
        "trace on\n"
        "dos LUMO3D R\n");
    EXPECT_EQ(r.exit_code, exit_success);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front().substr(0, 22), "int 21 ax=4000 bx=0001") << "the first write comes before its text";
    const auto index_of = [&lines](std::string_view part) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(part) != std::string::npos) {
                return i;
            }
        }
        return lines.size();
    };
    const std::size_t identifier = index_of("lumo3Dsystem0030");
    const std::size_t get_vector = index_of("int 21 ax=357A");
    const std::size_t not_resident = index_of("\xE3\x81\xBE\xE3\x81\xA0");  // "mada", not yet resident
    EXPECT_LT(identifier, get_vector) << "the banner is written before the vector is looked at";
    EXPECT_LT(get_vector, not_resident);
    EXPECT_LT(not_resident, lines.size());
    EXPECT_EQ(lines[lines.size() - 2].substr(0, 14), "int 21 ax=4C01");
    EXPECT_EQ(lines.back(), "exit 1");
    // The program ends every line with CR LF, so a console line without its CR was cut by a
    // line of the script's own.
    for (const std::string& line : lines) {
        if (!line.starts_with("int ") && !line.starts_with("exit ")) {
            EXPECT_TRUE(line.ends_with("\r")) << line;
        }
    }
}

TEST(ScriptRun, DosRunsTheLineAtThePromptAndShowsTheExitCode) {
    const RunResult r = run_text(
        "dos NOSUCH\n"
        "dos LUMO3D\n"
        "dos LUMO3D R\n");
    EXPECT_EQ(r.exit_code, exit_success);
    EXPECT_EQ(r.out.substr(0, 33), "Bad command or file name\r\nexit 1\n");
    EXPECT_NE(
        r.out.find("\xE5\xB8\xB8\xE9\xA7\x90\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82\r\nexit 0\n"),
        std::string::npos)
        << "installed, exit 0";
    EXPECT_TRUE(r.out.ends_with("\r\nexit 1\n")) << "removed, exit 1";
}

// A service function that the table does not have returns at once, and the entry puts back
// every register it saved.
TEST(ScriptRun, CallWithAnUnimplementedFunctionLeavesEveryRegisterAsItWas) {
    const auto machine = make_fresh_machine();
    ParsedScript parsed = parse_script(
        "dos LUMO3D\n"
        "int 0F0h ax=1111h bx=2222h cx=3333h dx=4444h si=5555h di=6666h bp=7777h ds=2000h es=3000h\n"
        "call 5 2100:0040\n"
        "call 103\n"
        "call -1 2100:0040\n");
    ASSERT_TRUE(parsed.problems.empty());
    std::vector<pc98::Registers> before;
    std::vector<pc98::Registers> after;
    std::vector<ScriptLine> probed;
    for (ScriptLine& line : parsed.script.lines) {
        const std::size_t number = line.number;
        const bool is_call = number >= 3;
        if (is_call) {
            probed.push_back({number, [&](RunContext& c) { before.push_back(c.machine.cpu()); }});
        }
        probed.push_back(std::move(line));
        if (is_call) {
            probed.push_back({number, [&](RunContext& c) { after.push_back(c.machine.cpu()); }});
        }
    }
    parsed.script.lines = std::move(probed);
    std::ostringstream out;
    std::ostringstream errors;
    ScriptOutput output(out, pc98::ColorMode::never);
    EXPECT_EQ(run_script(*machine, parsed.script, output, errors, "test.l3d"), exit_success);
    EXPECT_EQ(errors.str(), "");
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 3u);
    const std::uint16_t functions[3] = {5, 103, 0xFFFF};
    const pc98::FarPtr blocks[3] = {pc98::FarPtr::at(0x2100, 0x0040), pc98::FarPtr{}, pc98::FarPtr::at(0x2100, 0x0040)};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        pc98::Registers expected = before[i];
        expected.ax = functions[i];
        expected.bx = blocks[i].segment;
        expected.cx = blocks[i].offset;
        EXPECT_EQ(after[i], expected);
        EXPECT_EQ(after[i].dx, 0x4444);
        EXPECT_EQ(after[i].ds, 0x2000);
    }
}

TEST(ScriptRun, CallPassesTheFunctionAndTheBlockToTheService) {
    // Function 32 normalises the vector at +0 into +4: (0, 3, 4) becomes (0, 614, 819).
    const RunResult r = run_text(
        "dos LUMO3D\n"
        "write 2000:0000 i16 0 3 4\n"
        "write 2000:0010 far 2000:0000 2000:0008\n"
        "call 32 2000:0010\n"
        "read 2000:0008 i16 3\n");
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.exit_code, exit_success);
    EXPECT_TRUE(r.out.ends_with("exit 0\n2000:0008 i16 0 614 819\n")) << r.out;
}

TEST(ScriptRun, ADivideErrorInAServiceCallEndsTheScript) {
    const RunResult r = run_text(
        "dos LUMO3D\n"
        "write 2000:0000 i16 0 0 0\n"
        "write 2000:0010 far 2000:0000 2000:0008\n"
        "read 2000:0000 i16 1\n"
        "call 32 2000:0010\n"
        "read 2000:0000 i16 1\n");
    EXPECT_EQ(r.exit_code, exit_failure);
    EXPECT_EQ(r.errors, "test.l3d:5: divide overflow: DOS ended the script (exit code 255)\n");
    EXPECT_TRUE(r.out.ends_with("exit 0\n2000:0000 i16 0\n\r\nDivide overflow\r\n")) << r.out;
}

TEST(ScriptRun, AProgramExitInsideACommandEndsTheScript) {
    const RunResult r = run_text(
        "read 2000:0000 u8 1\n"
        "\n"
        "int 21h ax=4C07h\n"
        "read 2000:0000 u8 1\n");
    EXPECT_EQ(r.exit_code, exit_failure);
    EXPECT_EQ(r.out, "2000:0000 u8 0\n");
    EXPECT_EQ(r.errors, "test.l3d:3: DOS ended the script with a program exit (exit code 7)\n");
}

TEST(ScriptRun, AMachineFaultEndsTheScriptAfterTheOutputBeforeIt) {
    const RunResult r = run_text(
        "int 21h ax=0241h dx=0041h\n"
        "write 0000:0200 far 1234:5678\n"
        "int 80h\n"
        "read 2000:0000 u8 1\n");
    EXPECT_EQ(r.exit_code, exit_failure);
    EXPECT_EQ(r.out.substr(0, 2), "A\n");
    EXPECT_EQ(lines_of(r.out).size(), 2u) << r.out;
    EXPECT_EQ(r.errors, "test.l3d:3: machine fault: call to 1234:5678, where there is no routine\n");
}

TEST(ScriptRun, FailuresAndAFaultBothGiveExit1) {
    const RunResult r = run_text(
        "expect 2000:0000 u8 1\n"
        "int 21h ax=4C00h\n");
    EXPECT_EQ(r.exit_code, exit_failure);
    EXPECT_EQ(r.out, "FAIL line 1: 2000:0000 u8 expected 1, found 0 (index 0 differs)\n");
    EXPECT_EQ(r.errors, "test.l3d:2: DOS ended the script with a program exit (exit code 0)\n");
}

}  // namespace
}  // namespace lumo3d::tools::script
