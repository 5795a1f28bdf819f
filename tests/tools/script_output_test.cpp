// The standard output of a script run: console text and the script's own lines in order,
// each own line starting at a line start.

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tools/script/script_output.hpp"

namespace lumo3d::tools::script {
namespace {

struct Piece {
    enum class Kind { console, line } kind;
    std::string_view text;
};

struct OutputCase {
    const char* name;
    pc98::ColorMode color;
    std::vector<Piece> pieces;
    std::string_view expected;
};

constexpr auto console = Piece::Kind::console;
constexpr auto line = Piece::Kind::line;

TEST(ScriptOutput, OwnLinesStartAtALineStartAndEverythingKeepsItsOrder) {
    const std::vector<OutputCase> cases = {
        {"lines only", pc98::ColorMode::never, {{line, "one"}, {line, "two"}}, "one\ntwo\n"},
        {"console text that ends a line",
         pc98::ColorMode::never,
         {{console, "A\r\n"}, {line, "exit 0"}},
         "A\r\nexit 0\n"},
        {"console text inside a line gets its newline",
         pc98::ColorMode::never,
         {{console, "A"}, {line, "exit 0"}},
         "A\nexit 0\n"},
        {"a carriage return does not end the line",
         pc98::ColorMode::never,
         {{console, "A\r"}, {line, "x"}},
         "A\r\nx\n"},
        {"console text between lines",
         pc98::ColorMode::never,
         {{line, "int 21 ax=0241 bx=0000 cx=0000 dx=0041"}, {console, "A"}, {line, "ax=0241"}, {console, "B\r\n"}},
         "int 21 ax=0241 bx=0000 cx=0000 dx=0041\nA\nax=0241\nB\r\n"},
        {"the end of the run ends the last line",
         pc98::ColorMode::never,
         {{line, "x"}, {console, "tail"}},
         "x\ntail\n"},
        {"code page 932 text is decoded",
         pc98::ColorMode::never,
         {{console, "\x8F\xED\x92\x93\r\n"}, {line, "exit 0"}},
         "\xE5\xB8\xB8\xE9\xA7\x90\r\nexit 0\n"},
        {"a character split across writes is held back, not broken",
         pc98::ColorMode::never,
         {{console, "\x8F"}, {console, "\xED"}, {line, "x"}},
         "\xE5\xB8\xB8\nx\n"},
        {"a colour change after the newline leaves the line start",
         pc98::ColorMode::always,
         {{console, "A\r\n\x1B[37m"}, {line, "exit 1"}},
         "A\r\n\x1B[0;37mexit 1\n\x1B[0m"},
        {"a colour change inside a line does not end it",
         pc98::ColorMode::always,
         {{console, "A\x1B[37m"}, {line, "exit 1"}},
         "A\x1B[0;37m\nexit 1\n\x1B[0m"},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        ScriptOutput output(out, c.color);
        for (const Piece& piece : c.pieces) {
            if (piece.kind == console) {
                output.console(std::span(reinterpret_cast<const std::uint8_t*>(piece.text.data()), piece.text.size()));
            } else {
                output.line(piece.text);
            }
        }
        output.finish();
        EXPECT_EQ(out.str(), c.expected);
    }
}

}  // namespace
}  // namespace lumo3d::tools::script
