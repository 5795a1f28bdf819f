#include "tools/printable_text.hpp"

#include <cstdint>

namespace lumo3d::tools {

namespace {

void append_escaped(std::string& out, std::uint8_t byte) {
    constexpr const char* hex = "0123456789abcdef";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
}

// The length of the well-formed UTF-8 sequence that starts `text` (at least two bytes long,
// no overlong forms, no surrogates, at most U+10FFFF), or 0.
std::size_t utf8_sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    // U+0080 to U+009F are the C1 controls, which some terminals obey.
    if (lead == 0xC2 && byte(1) <= 0x9F) {
        return 0;
    }
    return length;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += text[i++];
            continue;
        }
        const std::size_t length = byte >= 0x80 ? utf8_sequence(text.substr(i)) : 0;
        if (length == 0) {
            append_escaped(out, byte);
            ++i;
            continue;
        }
        out += text.substr(i, length);
        i += length;
    }
    return out;
}

std::string printable_excerpt(std::string_view text, std::size_t limit) {
    return text.size() <= limit ? printable(text) : printable(text.substr(0, limit)) + "...";
}

}  // namespace lumo3d::tools
