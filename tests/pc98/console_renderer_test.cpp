#include "pc98/console_renderer.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace lumo3d::pc98 {
namespace {

using namespace std::string_view_literals;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The whole stream in one feed, then the end of the stream.
std::string render(ColorMode color, std::string_view stream) {
    ConsoleRenderer renderer(color);
    std::string out = renderer.feed(bytes_of(stream));
    out += renderer.finish();
    return out;
}

// The same stream one byte per feed, which splits every character and every sequence.
std::string render_bytewise(ColorMode color, std::string_view stream) {
    ConsoleRenderer renderer(color);
    std::string out;
    for (const char c : stream) {
        const std::uint8_t byte = static_cast<std::uint8_t>(c);
        out += renderer.feed(std::span<const std::uint8_t>(&byte, 1));
    }
    out += renderer.finish();
    return out;
}

struct TextCase {
    const char* name;
    std::string_view stream;  // bytes as a program writes them
    std::string_view host;    // UTF-8 expected on the host
};

void expect_text_cases(ColorMode color, const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render(color, c.stream), c.host);
        EXPECT_EQ(render_bytewise(color, c.stream), c.host);
    }
}

TEST(ConsoleRendererDecoding, CodePage932CharactersDecodeToTheirOwnCodePoints) {
    // The first group is where code page 932 and plain Shift-JIS decode differently.
    expect_text_cases(
        ColorMode::never,
        {
            {"5C is a backslash, not a yen sign", "C:\\DOS", "C:\\DOS"},
            {"7E is a tilde, not an overline", "~1", "~1"},
            {"8160 is U+FF5E, not U+301C", "\x81\x60", "\uFF5E"},  // ～
            {"817C is U+FF0D, not U+2212", "\x81\x7C", "\uFF0D"},  // －
            {"8161 is U+2225, not U+2016", "\x81\x61", "\u2225"},  // ∥
            {"row 13 special characters are mapped", "\x87\x40", "①"},
            {"ASCII stays ASCII", "Hello, 98!", "Hello, 98!"},
            {"half-width katakana are single bytes", "\xB1\xB2\xB3", "ｱｲｳ"},
            {"half-width katakana range ends", "\xA1\xDF", "\uFF61\uFF9F"},
            {"full-width text", "\x8F\xED\x92\x93\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42", "常駐しました。"},
            {"a trail byte 5C is not a backslash", "\x95\x5C\x8E\xA6", "表示"},
            {"mixed widths", "OK \x8F\x49\x97\xB9 \xB1", "OK 終了 ｱ"},
        });
}

TEST(ConsoleRendererDecoding, RejectedBytesBecomeReplacementAndDecodingGoesOn) {
    expect_text_cases(ColorMode::never, {
                                            {"80h", "A\x80Z", "A\uFFFDZ"},
                                            {"A0h", "A\xA0Z", "A\uFFFDZ"},
                                            {"FDh FEh FFh one each", "\xFD\xFE\xFF", "\uFFFD\uFFFD\uFFFD"},
                                            {"a rejected 85xx pair is one character", "\x85\x40Z", "\uFFFDZ"},
                                            {"a rejected 86xx pair is one character", "\x86\x9E\x82\xA0", "\uFFFDあ"},
                                            {"an unmapped pair is one character", "\xEF\x40x", "\uFFFDx"},
                                            {"a lead byte before a non-trail byte", "\x81 A", "\uFFFD A"},
                                            {"a lead byte before a line feed", "\x81\n", "\uFFFD\n"},
                                            {"a lead byte before ESC", "\x81\x1B[mA", "\uFFFDA"},
                                            {"a lead byte at the end of the stream", "A\x8F", "A\uFFFD"},
                                            {"a rejected lead byte at the end", "A\x85", "A\uFFFD"},
                                            {"lone bytes between text", "\x8F\xED\x80\x92\x93", "常\uFFFD駐"},
                                        });
}

TEST(ConsoleRendererDecoding, LeadByteSplitAcrossFeedsIsHeldBack) {
    ConsoleRenderer renderer(ColorMode::never);
    EXPECT_EQ(renderer.feed(bytes_of("A\x8F")), "A");
    EXPECT_EQ(renderer.feed(bytes_of("\xED\x92")), "常");
    EXPECT_EQ(renderer.feed(bytes_of("\x93")), "駐");
    // A trail byte 5C completes the held-back lead byte instead of printing a backslash.
    EXPECT_EQ(renderer.feed(bytes_of("\x95")), "");
    EXPECT_EQ(renderer.feed(bytes_of("\x5C")), "表");
    // A rejected pair split across feeds still gives one replacement.
    EXPECT_EQ(renderer.feed(bytes_of("\x85")), "");
    EXPECT_EQ(renderer.feed(bytes_of("\x40Z")), "\uFFFDZ");
    EXPECT_EQ(renderer.finish(), "");
}

TEST(ConsoleRendererDecoding, FinishRendersAHeldBackLeadByteAsReplacement) {
    ConsoleRenderer renderer(ColorMode::never);
    EXPECT_EQ(renderer.feed(bytes_of("\x82")), "");
    EXPECT_EQ(renderer.finish(), "\uFFFD");
    // The next stream starts clean.
    EXPECT_EQ(renderer.feed(bytes_of("\xA0\x82\xA0")), "\uFFFDあ");
    EXPECT_EQ(renderer.finish(), "");
}

struct SequenceCase {
    const char* name;
    std::string_view stream;
    std::string_view without_color;
    std::string_view with_color;  // including what finish() adds
};

void expect_sequence_cases(const std::vector<SequenceCase>& cases) {
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render(ColorMode::never, c.stream), c.without_color);
        EXPECT_EQ(render_bytewise(ColorMode::never, c.stream), c.without_color);
        EXPECT_EQ(render(ColorMode::always, c.stream), c.with_color);
        EXPECT_EQ(render_bytewise(ColorMode::always, c.stream), c.with_color);
    }
}

TEST(ConsoleRendererControls, ControlBytes) {
    expect_sequence_cases({
        {"CR LF passes", "a\r\nb", "a\r\nb", "a\r\nb"},
        {"LF passes", "a\nb", "a\nb", "a\nb"},
        {"TAB passes", "a\tb", "a\tb", "a\tb"},
        {"BEL passes", "a\ab", "a\ab", "a\ab"},
        {"Ctrl-Z clears and homes", "a\x1Az", "az", "a\x1B[2J\x1B[Hz"},
        {"1Eh homes", "a\x1Ez", "az", "a\x1B[Hz"},
        {"other controls are dropped", "a\x08\x00\x0C\x1Fz"sv, "az", "az"},
    });
}

TEST(ConsoleRendererSequences, SelectGraphicRendition) {
    expect_sequence_cases({
        {"foreground colour", "\x1B[33mA", "A", "\x1B[0;33mA\x1B[0m"},
        {"black and white", "\x1B[30mA\x1B[37mB", "AB", "\x1B[0;30mA\x1B[0;37mB\x1B[0m"},
        {"4x is that colour reversed", "\x1B[41mA", "A", "\x1B[0;7;31mA\x1B[0m"},
        {"47 is white reversed", "\x1B[47mA", "A", "\x1B[0;7;37mA\x1B[0m"},
        {"empty is reset", "\x1B[mA", "A", "\x1B[0mA\x1B[0m"},
        {"0 is reset", "\x1B[0mA", "A", "\x1B[0mA\x1B[0m"},
        {"reverse", "\x1B[7mA", "A", "\x1B[0;7mA\x1B[0m"},
        {"underline", "\x1B[4mA", "A", "\x1B[0;4mA\x1B[0m"},
        {"blink", "\x1B[5mA", "A", "\x1B[0;5mA\x1B[0m"},
        {"several at once", "\x1B[4;5;36mA", "A", "\x1B[0;4;5;36mA\x1B[0m"},
        {"0 inside a list resets", "\x1B[4;31;0;32mA", "A", "\x1B[0;32mA\x1B[0m"},
        {"the last colour wins", "\x1B[31;34mA", "A", "\x1B[0;34mA\x1B[0m"},
        {"empty fields are 0", "\x1B[4;;35mA", "A", "\x1B[0;35mA\x1B[0m"},
        {"unknown numbers are ignored", "\x1B[1;2;8;16;24;38;99mA", "A", "\x1B[0mA\x1B[0m"},
        {"every SGR starts from reset", "\x1B[4mA\x1B[31mB", "AB", "\x1B[0;4mA\x1B[0;31mB\x1B[0m"},
        {"around full-width text", "\x1B[32m\x8F\xED\x92\x93\x1B[m\r\n", "常駐\r\n",
         "\x1B[0;32m常駐\x1B[0m\r\n\x1B[0m"},
    });
}

TEST(ConsoleRendererSequences, ColorAliasesSeventeenToTwentyThree) {
    const std::vector<std::pair<std::string_view, std::string_view>> aliases{
        {"\x1B[17m", "\x1B[0;31m"}, {"\x1B[18m", "\x1B[0;34m"}, {"\x1B[19m", "\x1B[0;35m"}, {"\x1B[20m", "\x1B[0;32m"},
        {"\x1B[21m", "\x1B[0;33m"}, {"\x1B[22m", "\x1B[0;36m"}, {"\x1B[23m", "\x1B[0;37m"},
    };
    for (const auto& [stream, ansi] : aliases) {
        SCOPED_TRACE(std::string(stream.substr(1)));
        EXPECT_EQ(render(ColorMode::always, stream), std::string(ansi) + "\x1B[0m");
        EXPECT_EQ(render(ColorMode::never, stream), "");
    }
}

TEST(ConsoleRendererSequences, ModeSwitches) {
    expect_sequence_cases({
        {"hide and show the cursor", "\x1B[>5hA\x1B[>5l", "A", "\x1B[?25lA\x1B[?25h"},
        {"a hidden cursor is shown again at the end", "\x1B[>5hA", "A", "\x1B[?25lA\x1B[?25h"},
        {"function-key row hide", "A\x1B[>1hB", "AB", "AB"},
        {"function-key row show", "A\x1B[>1lB", "AB", "AB"},
        {"line mode h", "A\x1B[>3hB", "AB", "AB"},
        {"line mode l", "A\x1B[>3lB", "AB", "AB"},
        {"graph mode", "A\x1B)3B", "AB", "AB"},
        {"kanji mode", "A\x1B)0B", "AB", "AB"},
        {"kanji after a mode switch", "\x1B)0\x8F\xED", "常", "常"},
    });
}

TEST(ConsoleRendererSequences, ClearAndCursor) {
    expect_sequence_cases({
        {"ESC [ 2 J clears and homes", "A\x1B[2JB", "AB", "A\x1B[2J\x1B[HB"},
        {"ESC * clears and homes", "A\x1B*B", "AB", "A\x1B[2J\x1B[HB"},
        {"ESC [ J erases below", "A\x1B[JB", "AB", "A\x1B[JB"},
        {"ESC [ 0 J erases below", "A\x1B[0JB", "AB", "A\x1B[JB"},
        {"ESC [ 1 J erases above", "A\x1B[1JB", "AB", "A\x1B[1JB"},
        {"ESC [ K erases to line end", "A\x1B[KB", "AB", "A\x1B[KB"},
        {"ESC [ 2 K erases the line", "A\x1B[2KB", "AB", "A\x1B[2KB"},
        {"cursor position", "\x1B[5;10HA", "A", "\x1B[5;10HA"},
        {"cursor position with f", "\x1B[12;3fA", "A", "\x1B[12;3HA"},
        {"cursor position defaults to 1", "\x1B[HA\x1B[;7HB\x1B[4HC", "ABC", "\x1B[1;1HA\x1B[1;7HB\x1B[4;1HC"},
        {"cursor up", "\x1B[3AA", "A", "\x1B[3AA"},
        {"cursor down", "\x1B[2BA", "A", "\x1B[2BA"},
        {"cursor right", "\x1B[40CA", "A", "\x1B[40CA"},
        {"cursor left with default", "\x1B[DA\x1B[0DB", "AB", "\x1B[1DA\x1B[1DB"},
        {"save and restore", "\x1B[sA\x1B[uB", "AB", "\x1B[sA\x1B[uB"},
    });
}

TEST(ConsoleRendererSequences, UnknownAndMalformedSequencesAreDropped) {
    expect_sequence_cases({
        {"unknown final byte", "A\x1B[12;34zB", "AB", "AB"},
        {"private sequence of another terminal", "A\x1B[?25hB", "AB", "AB"},
        {"unknown private mode", "A\x1B[>9hB", "AB", "AB"},
        {"too many cursor parameters", "A\x1B[1;2;3HB", "AB", "AB"},
        {"unknown erase part", "A\x1B[3JB\x1B[5KC", "ABC", "ABC"},
        {"sub-parameters", "A\x1B[38:5:1mB", "AB", "AB"},
        {"an intermediate byte", "A\x1B[1 qB", "AB", "AB"},
        {"two-byte sequence", "A\x1BMB\x1B~C", "ABC", "ABC"},
        {"designation with intermediates", "A\x1B(BB\x1B$)AC", "ABC", "ABC"},
        {"an overlong sequence", "A\x1B[1111111111111111111111111111111111111111mB", "AB", "AB"},
        {"huge numbers do not overflow", "\x1B[99999999999;99999999999HA", "A", "\x1B[9999;9999HA"},
        {"a bare ESC before a parameter byte drops the ESC only", "A\x1B<B", "A<B", "A<B"},
        {"a bare ESC before kanji", "\x1B\x8F\xED", "常", "常"},
        {"a bare ESC before a line feed", "A\x1B\nB", "A\nB", "A\nB"},
        {"ESC ESC restarts the sequence", "\x1B\x1B[31mA", "A", "\x1B[0;31mA\x1B[0m"},
        {"a control byte ends a broken sequence", "\x1B[3\r\nA", "\r\nA", "\r\nA"},
        {"ESC restarts a broken sequence", "\x1B[3\x1B[32mA", "A", "\x1B[0;32mA\x1B[0m"},
        {"kanji ends a broken sequence", "\x1B[3\x8F\xEDm", "常m", "常m"},
        {"an incomplete sequence at the end is dropped", "A\x1B[3", "A", "A"},
        {"an incomplete designation at the end is dropped", "A\x1B)", "A", "A"},
    });
}

TEST(ConsoleRendererSequences, SequenceSplitAcrossFeedsIsHeldBack) {
    ConsoleRenderer renderer(ColorMode::always);
    EXPECT_EQ(renderer.feed(bytes_of("A\x1B")), "A");
    EXPECT_EQ(renderer.feed(bytes_of("[3")), "");
    EXPECT_EQ(renderer.feed(bytes_of("4mB\x1B[")), "\x1B[0;34mB");
    EXPECT_EQ(renderer.feed(bytes_of(">5")), "");
    EXPECT_EQ(renderer.feed(bytes_of("h")), "\x1B[?25l");
    EXPECT_EQ(renderer.feed(bytes_of("\x1B[>5l")), "\x1B[?25h");
    EXPECT_EQ(renderer.finish(), "\x1B[0m");
}

TEST(ConsoleRendererFinish, ResetsColourOnlyWhenAnSgrWasEmitted) {
    {
        ConsoleRenderer renderer(ColorMode::always);
        EXPECT_EQ(renderer.feed(bytes_of("\x1B[2J\x1B[5;5HA")), "\x1B[2J\x1B[H\x1B[5;5HA");
        EXPECT_EQ(renderer.finish(), "");
    }
    {
        ConsoleRenderer renderer(ColorMode::always);
        EXPECT_EQ(renderer.feed(bytes_of("\x1B[31mA\x1B[m")), "\x1B[0;31mA\x1B[0m");
        EXPECT_EQ(renderer.finish(), "\x1B[0m");
        // The reset belongs to the stream that coloured the terminal, not to the next one.
        EXPECT_EQ(renderer.feed(bytes_of("B")), "B");
        EXPECT_EQ(renderer.finish(), "");
    }
    {
        ConsoleRenderer renderer(ColorMode::never);
        EXPECT_EQ(renderer.feed(bytes_of("\x1B[31m\x1B[>5hA")), "A");
        EXPECT_EQ(renderer.finish(), "");
    }
}

TEST(ConsoleRendererFinish, HeldBackTextComesBeforeTheReset) {
    ConsoleRenderer renderer(ColorMode::always);
    EXPECT_EQ(renderer.feed(bytes_of("\x1B[33m\x82")), "\x1B[0;33m");
    EXPECT_EQ(renderer.finish(), "\uFFFD\x1B[0m");
}

TEST(ConsoleRendererRaw, PassesTheExactBytesThrough) {
    // Everything the text mode would change: escapes, controls, rejected and split bytes.
    const std::string_view stream = "\x1B[>1h\x1B[2J\x1B[33m\x8F\xED\x80\xFF\x1A\x1E\x00\x1B)3\x1B[m\r\n\x85"sv;
    for (const ColorMode color : {ColorMode::never, ColorMode::always}) {
        ConsoleRenderer renderer(color, ConsoleOutput::raw);
        const std::string_view first = stream.substr(0, 15);  // ends inside "\x8F\xED"
        const std::string_view second = stream.substr(15);
        EXPECT_EQ(renderer.feed(bytes_of(first)), first);
        EXPECT_EQ(renderer.feed(bytes_of(second)), second);
        EXPECT_EQ(renderer.finish(), "");
    }
}

TEST(ConsoleRendererRaw, EmptyFeedGivesNothingInEitherOutput) {
    for (const ConsoleOutput output : {ConsoleOutput::text, ConsoleOutput::raw}) {
        ConsoleRenderer renderer(ColorMode::always, output);
        EXPECT_EQ(renderer.feed({}), "");
        EXPECT_EQ(renderer.finish(), "");
    }
}

TEST(ConsoleRendererStream, ResidentProgramBanner) {
    // What a resident program typically prints when it installs itself.
    const std::string_view stream =
        "\x1B[>1h\x1B[2J\x1B[>5h"
        "\x1B[33m\x8F\xED\x92\x93\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42\x1B[m\r\n"
        "\x1B[>5l\x1B[>1l";
    EXPECT_EQ(render(ColorMode::never, stream), "常駐しました。\r\n");
    EXPECT_EQ(render(ColorMode::always, stream),
              "\x1B[2J\x1B[H\x1B[?25l\x1B[0;33m常駐しました。\x1B[0m\r\n\x1B[?25h\x1B[0m");
}

}  // namespace
}  // namespace lumo3d::pc98
