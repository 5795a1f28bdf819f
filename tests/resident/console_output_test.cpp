#include "resident/console_output.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "pc98/machine.hpp"

namespace lumo3d {
namespace {

// A platform whose resident record lies in a scratch segment of a bare machine.
class ConsoleOutput : public ::testing::Test {
protected:
    std::string written() const {
        const auto& bytes = machine.console().bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    pc98::Machine machine;
    platform::ServiceHome home{0x3000, 0x0000, 0x00B4, 0x3100, {}};
    Platform p{machine, home};
};

TEST_F(ConsoleOutput, FormatsTheConversionsTheMessagesUse) {
    print(p, "%c.%s|%d|%d|%x|%x|%%|%d", '0', "30", static_cast<std::int32_t>(-42), static_cast<std::int32_t>(INT32_MIN),
          static_cast<std::int32_t>(0x8A), static_cast<std::int32_t>(0), static_cast<std::int32_t>(7));
    EXPECT_EQ(written(), "0.30|-42|-2147483648|8a|0|%|7");
}

TEST_F(ConsoleOutput, NewlinesGoOutAsCarriageReturnAndLineFeed) {
    print(p, "a\nb\n\n");
    EXPECT_EQ(written(), "a\r\nb\r\n\r\n");
}

TEST_F(ConsoleOutput, TextLongerThanTheBufferArrivesWhole) {
    const std::string long_text(500, 'x');
    print(p, "%s!", long_text.c_str());
    EXPECT_EQ(written(), long_text + "!");
}

TEST_F(ConsoleOutput, AConversionWithoutAnArgumentPrintsNothing) {
    print(p, "[%d][%s]", static_cast<std::int32_t>(5));
    EXPECT_EQ(written(), "[5][]");
}

TEST_F(ConsoleOutput, ColoursAreTheConsoleEscape) {
    set_console_colour(p, 31);
    EXPECT_EQ(written(), "\x1b[31m");
}

TEST_F(ConsoleOutput, DoubleByteTextPassesUnchanged) {
    print(p, "\x8f\xed\x92\x93\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42");  // 常駐しました。
    EXPECT_EQ(written(), "\x8f\xed\x92\x93\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42");
}

}  // namespace
}  // namespace lumo3d
