#pragma once
// The words of a script that stand for numbers and addresses.
//
// - A number is decimal with an optional sign ("-5", "+7", "0012") or hex without a sign,
//   written "0x1F" or "1Fh" (upper or lower case; the h form starts with a digit: "0FFh").
// - An address is SEG:OFF, each part one to four hex digits without prefix or suffix.
// - Where a number becomes a value of N bits, decimal is taken as a quantity and must lie in
//   the range of the wanted kind, and hex is taken as the bit pattern, so it must fit N bits
//   and a signed value may be written as its pattern ("0FFh" is -1 in 8 signed bits).
// Every function throws ParseError with the reason when the word does not fit.

#include <cstdint>
#include <string>
#include <string_view>

#include "pc98/address.hpp"

namespace lumo3d::tools::script {

enum class Notation : std::uint8_t { decimal, hex };

struct Number {
    // Hex numbers are never negative. A magnitude beyond every range a script can use is
    // held as number_limit, so it fails the range checks without overflowing.
    std::int64_t value = 0;
    Notation notation = Notation::decimal;
};

inline constexpr std::int64_t number_limit = std::int64_t{1} << 40;

Number parse_number(std::string_view word);

// How the decimal form of a value of N bits is read: as an unsigned quantity, a signed one,
// or either (for raw bytes and register words, where -1 and 255 both mean FFh).
enum class Signedness : std::uint8_t { unsigned_value, signed_value, either };

// The N-bit pattern of `word` (1 <= bits <= 32). `what` names the wanted kind in the reason
// ("u8", "a byte").
std::uint32_t parse_bits(std::string_view word, unsigned bits, Signedness signedness, std::string_view what);

// A raw byte or word: -128..255 or -32768..65535 in decimal, hex up to 0FFh or 0FFFFh.
std::uint8_t parse_byte(std::string_view word);
std::uint16_t parse_word(std::string_view word);

// A count or an index without a sign, decimal or hex, from `lowest` to `highest`.
std::uint32_t parse_count(std::string_view word, std::uint32_t lowest, std::uint32_t highest, std::string_view what);

pc98::FarPtr parse_address(std::string_view word);

// "0FFh", the way a range limit is written in a reason.
std::string hex_text(std::uint64_t value);

}  // namespace lumo3d::tools::script
