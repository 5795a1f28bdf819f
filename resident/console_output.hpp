#pragma once
// Formatted console output without a runtime library: %c, %s, %d (signed decimal) and %x
// (unsigned hexadecimal, lower case). The text is gathered in the resident's output buffer
// and written to standard output with DOS (function 40h, handle 1). A "\n" goes out as
// CR LF, as a C runtime writes a text-mode stream, so the DOS console returns to column 0.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

struct FormatArgument {
    enum class Kind : std::uint8_t { number, text, character };

    constexpr FormatArgument(std::int32_t n) : kind(Kind::number), number(n) {}
    constexpr FormatArgument(const char* s) : kind(Kind::text), text(s) {}
    constexpr FormatArgument(char c) : kind(Kind::character), number(static_cast<unsigned char>(c)) {}

    Kind kind;
    std::int32_t number = 0;
    const char* text = nullptr;
};

void print_formatted(Platform& p, const char* format, const FormatArgument* arguments, std::uint8_t count);

template <typename... Arguments>
void print(Platform& p, const char* format, Arguments... arguments) {
    const FormatArgument list[sizeof...(Arguments) + 1] = {FormatArgument(arguments)..., FormatArgument(0)};
    print_formatted(p, format, list, sizeof...(Arguments));
}

// The console's colour escape "\x1b[%dm": 31 red, 32 green, 33 yellow, 36 cyan, 37 white.
void set_console_colour(Platform& p, std::int16_t code);

}  // namespace lumo3d
