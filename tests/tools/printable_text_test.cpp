// Script bytes in messages: control bytes and bytes that are not UTF-8 come out escaped, whole.

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/script_runs.hpp"
#include "tools/printable_text.hpp"

namespace lumo3d::tools {
namespace {

TEST(PrintableText, EscapesControlBytesAndBrokenUtf8AndKeepsTheRest) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"plain text 0:1 'x' \\x41", "plain text 0:1 'x' \\x41"},
        {std::string("a\x1b[31mb\0c\x7f\t\r\n", 13), "a\\x1b[31mb\\x00c\\x7f\\x09\\x0d\\x0a"},
        {"\xe3\x83\xab\xe3\x83\xa2 \xc3\xa9 \xf0\x9f\x98\x80", "\xe3\x83\xab\xe3\x83\xa2 \xc3\xa9 \xf0\x9f\x98\x80"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},  // the C1 control CSI, UTF-8 encoded
        {"\x9b"
         "2J \x83\x8b",
         "\\x9b2J \\x83\\x8b"},                                   // lone bytes (Shift-JIS)
        {"\xe3\x83", "\\xe3\\x83"},                               // a sequence cut short
        {"\xc0\xaf \xed\xa0\x80", "\\xc0\\xaf \\xed\\xa0\\x80"},  // overlong, surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.text), c.shown);
        EXPECT_EQ(printable(c.shown), c.shown) << "shown text is already printable";
    }
}

TEST(PrintableText, AScriptsMessagesShowItsControlBytesEscapedAndWhole) {
    const script::RunResult parse = script::run_text(std::string("fo\x1b]0;x\x07o\0z 1\n", 14));
    EXPECT_EQ(parse.exit_code, script::exit_unparsable);
    EXPECT_EQ(parse.errors.rfind("test.l3d:1: unknown command 'fo\\x1b]0;x\\x07o\\x00z' (commands: ", 0), 0u)
        << parse.errors;
    const script::RunResult run = script::run_text(std::string("load 2000:0000 /no/such\x1b[2J\0dir\n", 32));
    EXPECT_EQ(run.exit_code, script::exit_failure);
    EXPECT_EQ(run.errors, "test.l3d:1: no file name holds a NUL byte (/no/such\\x1b[2J\\x00dir)\n");
}

}  // namespace
}  // namespace lumo3d::tools
