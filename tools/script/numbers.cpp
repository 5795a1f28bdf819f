#include "tools/script/numbers.hpp"

#include <cstdio>

#include "tools/hex_digit.hpp"
#include "tools/script/parse_error.hpp"

namespace lumo3d::tools::script {

namespace {

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string quoted(std::string_view word) {
    return "'" + std::string(word) + "'";
}

// Digits to a magnitude, clamped at number_limit; false when a character is not a digit.
bool accumulate(std::string_view digits, int radix, std::int64_t& magnitude) {
    magnitude = 0;
    for (const char c : digits) {
        const int digit = radix == 16 ? hex_digit_value(c) : (is_decimal_digit(c) ? c - '0' : -1);
        if (digit < 0) {
            return false;
        }
        magnitude = magnitude * radix + digit;
        if (magnitude > number_limit) {
            magnitude = number_limit;
        }
    }
    return true;
}

[[noreturn]] void bad_number(std::string_view word, std::string_view why) {
    throw ParseError("bad number " + quoted(word) + ": " + std::string(why));
}

std::string decimal_range_text(std::int64_t low, std::int64_t high) {
    return std::to_string(low) + ".." + std::to_string(high);
}

}  // namespace

std::string hex_text(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0%llXh", static_cast<unsigned long long>(value));
    return text;
}

Number parse_number(std::string_view word) {
    if (word.empty()) {
        bad_number(word, "empty");
    }
    std::int64_t magnitude = 0;
    if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        const std::string_view digits = word.substr(2);
        if (digits.empty()) {
            bad_number(word, "no hex digits after 0x");
        }
        if (!accumulate(digits, 16, magnitude)) {
            bad_number(word, "a hex number after 0x has only the digits 0-9 and A-F");
        }
        return Number{magnitude, Notation::hex};
    }
    if (word.back() == 'h' || word.back() == 'H') {
        const std::string_view digits = word.substr(0, word.size() - 1);
        if (digits.empty() || !is_decimal_digit(digits.front())) {
            bad_number(word, "a hex number with the h suffix starts with a digit (0FFh, not FFh), and has no sign");
        }
        if (!accumulate(digits, 16, magnitude)) {
            bad_number(word, "a hex number before h has only the digits 0-9 and A-F");
        }
        return Number{magnitude, Notation::hex};
    }
    const bool negative = word.front() == '-';
    const std::string_view digits = word.front() == '-' || word.front() == '+' ? word.substr(1) : word;
    if (digits.empty()) {
        bad_number(word, "no digits after the sign");
    }
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        bad_number(word, "a hex number takes no sign");
    }
    if (!accumulate(digits, 10, magnitude)) {
        bad_number(word, "expected decimal digits, or hex written 0x1F or 1Fh");
    }
    return Number{negative ? -magnitude : magnitude, Notation::decimal};
}

std::uint32_t parse_bits(std::string_view word, unsigned bits, Signedness signedness, std::string_view what) {
    const Number number = parse_number(word);
    const std::int64_t all_ones = (std::int64_t{1} << bits) - 1;
    const std::int64_t signed_low = -(std::int64_t{1} << (bits - 1));
    std::int64_t low = 0;
    std::int64_t high = all_ones;
    std::string range;
    switch (signedness) {
        case Signedness::unsigned_value:
            range = decimal_range_text(0, all_ones);
            break;
        case Signedness::signed_value:
            low = signed_low;
            high = all_ones >> 1;
            range = decimal_range_text(low, high) + ", or hex up to " + hex_text(static_cast<std::uint64_t>(all_ones)) +
                    " as the bit pattern";
            break;
        case Signedness::either:
            low = signed_low;
            range = decimal_range_text(low, high) + ", or hex up to " + hex_text(static_cast<std::uint64_t>(all_ones));
            break;
    }
    const bool fits =
        number.notation == Notation::hex ? number.value <= all_ones : number.value >= low && number.value <= high;
    if (!fits) {
        throw ParseError("value " + quoted(word) + " does not fit " + std::string(what) + " (" + range + ")");
    }
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(number.value) & static_cast<std::uint64_t>(all_ones));
}

std::uint8_t parse_byte(std::string_view word) {
    return static_cast<std::uint8_t>(parse_bits(word, 8, Signedness::either, "a byte"));
}

std::uint16_t parse_word(std::string_view word) {
    return static_cast<std::uint16_t>(parse_bits(word, 16, Signedness::either, "a 16-bit register"));
}

std::uint32_t parse_count(std::string_view word, std::uint32_t lowest, std::uint32_t highest, std::string_view what) {
    const Number number = parse_number(word);
    if (number.value < lowest || number.value > highest) {
        throw ParseError(std::string(what) + " " + quoted(word) + " is out of range (" +
                         decimal_range_text(lowest, highest) + ")");
    }
    return static_cast<std::uint32_t>(number.value);
}

pc98::FarPtr parse_address(std::string_view word) {
    const auto bad = [word] {
        throw ParseError("bad address " + quoted(word) + ": expected SEG:OFF, each 1 to 4 hex digits (2000:0100)");
    };
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
        bad();
    }
    const std::string_view parts[2] = {word.substr(0, colon), word.substr(colon + 1)};
    std::uint16_t values[2] = {};
    for (int i = 0; i < 2; ++i) {
        std::int64_t value = 0;
        if (parts[i].empty() || parts[i].size() > 4 || !accumulate(parts[i], 16, value)) {
            bad();
        }
        values[i] = static_cast<std::uint16_t>(value);
    }
    return pc98::FarPtr::at(values[0], values[1]);
}

}  // namespace lumo3d::tools::script
