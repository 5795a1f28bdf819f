// Reading a script: lines, words and comments, the command table, and the reasons and line
// numbers of what does not parse.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tools/script/command_table.hpp"
#include "tools/script/parser.hpp"
#include "tools/script/reference.hpp"

namespace lumo3d::tools::script {
namespace {

struct SplitCase {
    std::string_view line;
    std::vector<std::string_view> words;
    std::string_view after_first;
};

TEST(ScriptLines, WordsAreSplitAtBlanksAndAHashStartsAComment) {
    const std::vector<SplitCase> cases = {
        {"", {}, ""},
        {"   \t ", {}, ""},
        {"# only a comment", {}, ""},
        {"   # indented comment", {}, ""},
        {"read 2000:0000 u8 1", {"read", "2000:0000", "u8", "1"}, "2000:0000 u8 1"},
        {"\tread  2000:0000\tu8 1  ", {"read", "2000:0000", "u8", "1"}, "2000:0000\tu8 1"},
        {"read 2000:0000 u8 1 # four words", {"read", "2000:0000", "u8", "1"}, "2000:0000 u8 1"},
        {"read 2000:0000 u8 1#glued", {"read", "2000:0000", "u8", "1"}, "2000:0000 u8 1"},
        {"dos LUMO3D  R\r", {"dos", "LUMO3D", "R"}, "LUMO3D  R"},  // a line of a CRLF file
        {"trace", {"trace"}, ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        const LineWords words = split_line(c.line);
        EXPECT_EQ(words.words, c.words);
        EXPECT_EQ(words.after_first, c.after_first);
    }
}

TEST(ScriptSynopsis, ArgumentCountsAreReadFromTheSynopsis) {
    static_assert(arity_of("") == Arity{0, 0});
    static_assert(arity_of("ADDR TYPE N") == Arity{3, 3});
    static_assert(arity_of("ADDR TYPE V...") == Arity{3, Arity::unbounded});
    static_assert(arity_of("FN [ADDR]") == Arity{1, 2});
    static_assert(arity_of("N [REG=V...]") == Arity{1, Arity::unbounded});
    static_assert(arity_of("N [REG=V ...]") == Arity{1, Arity::unbounded});
    static_assert(arity_of("[A] [B]") == Arity{0, 2});
    static_assert(arity_of("on|off") == Arity{1, 1});
    EXPECT_THROW(arity_of("N [REG"), MalformedSynopsis);
}

TEST(ScriptCommandTable, HoldsEveryCommandOnceWithItsArgumentCount) {
    struct Expected {
        std::string_view name;
        Arity arity;
    };
    const std::vector<Expected> expected = {
        {"dos", {1, Arity::unbounded}},
        {"key", {1, Arity::unbounded}},
        {"write", {3, Arity::unbounded}},
        {"read", {3, 3}},
        {"expect", {3, Arity::unbounded}},
        {"fill", {3, 3}},
        {"call", {1, 2}},
        {"int", {1, Arity::unbounded}},
        {"trace", {1, 1}},
        {"png", {2, 2}},
        {"load", {2, 2}},
        {"save", {3, 3}},
        {"ems", {2, Arity::unbounded}},
    };
    ASSERT_EQ(command_table().size(), expected.size());
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.name));
        const CommandRow* row = find_command(e.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, e.name);
        EXPECT_EQ(row->arity, e.arity);
        EXPECT_EQ(row->arity, arity_of(row->synopsis));
        EXPECT_FALSE(row->help.empty());
        EXPECT_NE(row->parse, nullptr);
    }
    EXPECT_EQ(find_command("DOS"), nullptr);
    EXPECT_EQ(find_command("launch"), nullptr);
}

TEST(ScriptCommandTable, TheReferenceHasALineForEveryRow) {
    const std::string reference = language_reference();
    for (const CommandRow& row : command_table()) {
        const std::string usage = "  " + std::string(row.name) + " " + std::string(row.synopsis) + " ";
        EXPECT_NE(reference.find(usage), std::string::npos) << usage;
        // The first words of the help line stand next to the usage.
        const std::string_view opening = row.help.substr(0, row.help.find(' ', 10));
        EXPECT_NE(reference.find(opening), std::string::npos) << opening;
    }
    EXPECT_NE(reference.find("u8 i8 u16 i16 u32 i32 far"), std::string::npos);
    EXPECT_NE(reference.find("ax bx cx dx si di bp ds es"), std::string::npos);
}

TEST(ScriptParser, KeepsOneActionPerCommandLineWithItsNumber) {
    const ParsedScript parsed = parse_script(
        "# a script\n"
        "\n"
        "write 2000:0000 u8 1 2 3\n"
        "   \t\n"
        "read 2000:0000 u8 3   # the three\n"
        "trace on\r\n"
        "int 21h ax=3000h");  // the last line has no newline
    EXPECT_TRUE(parsed.problems.empty());
    std::vector<std::size_t> numbers;
    for (const ScriptLine& line : parsed.script.lines) {
        numbers.push_back(line.number);
        EXPECT_TRUE(static_cast<bool>(line.action));
    }
    EXPECT_EQ(numbers, (std::vector<std::size_t>{3, 5, 6, 7}));
}

TEST(ScriptParser, EveryBadLineIsReportedWithItsNumberAndNothingIsKept) {
    const ParsedScript parsed = parse_script(
        "write 2000:0000 u8 1\n"    // 1: good
        "frobnicate 1\n"            // 2
        "# comment\n"               // 3
        "read 2000:0000 u8\n"       // 4
        "write 2000:0000 u8 256\n"  // 5
        "read 2000:0000 u8 1\n"     // 6: good
        "trace\n");                 // 7
    EXPECT_TRUE(parsed.script.lines.empty());
    ASSERT_EQ(parsed.problems.size(), 4u);
    EXPECT_EQ(parsed.problems[0].line, 2u);
    EXPECT_EQ(
        parsed.problems[0].reason,
        "unknown command 'frobnicate' (commands: dos key write read expect fill call int trace png load save ems)");
    EXPECT_EQ(parsed.problems[1].line, 4u);
    EXPECT_EQ(parsed.problems[1].reason, "usage: read ADDR TYPE N (2 arguments given)");
    EXPECT_EQ(parsed.problems[2].line, 5u);
    EXPECT_EQ(parsed.problems[2].reason, "value '256' does not fit u8 (0..255)");
    EXPECT_EQ(parsed.problems[3].line, 7u);
    EXPECT_EQ(parsed.problems[3].reason, "usage: trace on|off (0 arguments given)");
}

struct BadLineCase {
    std::string_view line;
    std::string_view reason;  // a part of the message
};

TEST(ScriptParser, EachCommandRejectsWhatDoesNotFitItsArguments) {
    const std::vector<BadLineCase> cases = {
        {"dos", "usage: dos LINE... (0 arguments given)"},
        {"dos   # nothing but a comment", "usage: dos LINE..."},
        {"write 2000:0000 u8", "usage: write ADDR TYPE V... (2 arguments given)"},
        {"write 2000 u8 1", "bad address '2000'"},
        {"write 2000:0000 u9 1", "unknown type 'u9'"},
        {"write 2000:0000 i8 1 2 128", "value '128' does not fit i8"},
        {"write 2000:0000 far 2000", "bad far value '2000'"},
        {"read 2000:0000 u8 1 2", "usage: read ADDR TYPE N (4 arguments given)"},
        {"read 2000:0000 u8 0", "count '0' is out of range (1..65536)"},
        {"read 2000:0000 u8 x", "bad number 'x'"},
        {"read 2000:0000 u8 65537", "out of range"},
        {"expect 2000:0000 u16 65536", "value '65536' does not fit u16"},
        {"expect 2000:0000", "usage: expect ADDR TYPE V..."},
        {"fill 2000:0000 10", "usage: fill ADDR N BYTE (2 arguments given)"},
        {"fill 2000:0000 65537 0", "count '65537' is out of range (0..65536)"},
        {"fill 2000:0000 1 256", "value '256' does not fit a byte"},
        {"fill 2000:0000 -1 0", "out of range"},
        {"call", "usage: call FN [ADDR] (0 arguments given)"},
        {"call 1 2000:0000 3", "usage: call FN [ADDR] (3 arguments given)"},
        {"call 65536", "does not fit a 16-bit register"},
        {"call 32 2000", "bad address '2000'"},
        {"int", "usage: int N [REG=V...] (0 arguments given)"},
        {"int 256", "interrupt number '256' is out of range (0..255)"},
        {"int -1", "interrupt number '-1' is out of range"},
        {"int 21h sp=0", "unknown register 'sp' (registers: ax bx cx dx si di bp ds es)"},
        {"int 21h AX=0", "unknown register 'AX'"},
        {"int 21h ax", "expected REG=V, not 'ax'"},
        {"int 21h ax=", "bad number ''"},
        {"int 21h ax=10000h", "does not fit a 16-bit register"},
        {"int 21h ax=1 bx=2 ax=3", "register ax is given twice"},
        {"trace yes", "trace takes on or off, not 'yes'"},
        {"trace on off", "usage: trace on|off (2 arguments given)"},
        {"Write 2000:0000 u8 1", "unknown command 'Write'"},
    };
    for (const BadLineCase& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        const ParsedScript parsed = parse_script("# first\n" + std::string(c.line) + "\n");
        ASSERT_EQ(parsed.problems.size(), 1u);
        EXPECT_EQ(parsed.problems[0].line, 2u);
        EXPECT_NE(parsed.problems[0].reason.find(c.reason), std::string::npos) << parsed.problems[0].reason;
    }
}

}  // namespace
}  // namespace lumo3d::tools::script

namespace lumo3d::tools::script {
namespace {

// Every one-character change of a valid script either parses or is reported on a line that
// exists; none may crash the parser (the sanitizer build checks its memory accesses).
TEST(ScriptParser, EveryOneCharacterChangeOfAScriptParsesOrIsReported) {
    const std::string script =
        "dos LUMO3D R # remove\n"
        "write 2000:FFFF far 1:2 -1\n"
        "read 0:0 i8 0x10\n"
        "expect 2000:0000 u16 0FFFFh -0\n"
        "fill 2000:0 10h -128\n"
        "call 32 2000:0010\n"
        "int 21h ax=3530h es=0\n"
        "trace on\n";
    const std::size_t line_count = 8;
    const std::string replacements = " #:h-x0F=\n\r\t\xFF\x81";
    for (std::size_t at = 0; at < script.size(); ++at) {
        for (const char c : replacements + std::string(1, '\0')) {
            for (const bool insert : {false, true}) {
                std::string mangled = script;
                if (insert) {
                    mangled.insert(at, 1, c);
                } else {
                    mangled[at] = c;
                }
                const ParsedScript parsed = parse_script(mangled);
                for (const ParseProblem& problem : parsed.problems) {
                    EXPECT_GE(problem.line, 1u);
                    EXPECT_LE(problem.line, line_count + 1) << mangled;
                    EXPECT_FALSE(problem.reason.empty());
                }
                EXPECT_EQ(parsed.problems.empty(), !parsed.script.lines.empty()) << mangled;
            }
        }
        std::string shortened = script;
        shortened.erase(at, 1);
        EXPECT_NO_THROW(parse_script(shortened));
    }
}

}  // namespace
}  // namespace lumo3d::tools::script
