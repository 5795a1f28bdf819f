// The words of a script: numbers, addresses, types and their values, registers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "pc98/memory.hpp"
#include "tools/script/numbers.hpp"
#include "tools/script/parse_error.hpp"
#include "tools/script/register_names.hpp"
#include "tools/script/value_type.hpp"

namespace lumo3d::tools::script {
namespace {

// The reason `parse` throws for `word`, or "" when it does not throw.
template <typename Parse>
std::string rejection(Parse parse) {
    try {
        parse();
    } catch (const ParseError& error) {
        return error.what();
    }
    return "";
}

struct NumberCase {
    std::string_view word;
    std::int64_t value;
    Notation notation;
};

TEST(ScriptNumbers, AcceptedNumbersHaveTheirValueAndNotation) {
    const std::vector<NumberCase> cases = {
        {"0", 0, Notation::decimal},
        {"42", 42, Notation::decimal},
        {"-42", -42, Notation::decimal},
        {"+7", 7, Notation::decimal},
        {"0012", 12, Notation::decimal},  // leading zeros are decimal, not octal
        {"-2147483648", -2147483648LL, Notation::decimal},
        {"4294967295", 4294967295LL, Notation::decimal},
        {"0x1F", 0x1F, Notation::hex},
        {"0X1f", 0x1F, Notation::hex},
        {"0x0", 0, Notation::hex},
        {"1Fh", 0x1F, Notation::hex},
        {"1fH", 0x1F, Notation::hex},
        {"0FFFFh", 0xFFFF, Notation::hex},
        {"0h", 0, Notation::hex},
        {"10h", 16, Notation::hex},  // the suffix makes digits hex
        {"0FFFFFFFFh", 0xFFFFFFFFLL, Notation::hex},
        {"99999999999999999999999", number_limit, Notation::decimal},  // clamped, never wrapped
        {"-99999999999999999999999", -number_limit, Notation::decimal},
        {"0x1234567890ABCDEF", number_limit, Notation::hex},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.word));
        const Number n = parse_number(c.word);
        EXPECT_EQ(n.value, c.value);
        EXPECT_EQ(n.notation, c.notation);
    }
}

struct RejectionCase {
    std::string_view word;
    std::string_view reason;  // a part of the message
};

TEST(ScriptNumbers, RejectedNumbersSayWhy) {
    const std::vector<RejectionCase> cases = {
        {"", "empty"},
        {"-", "no digits after the sign"},
        {"+", "no digits after the sign"},
        {"0x", "no hex digits after 0x"},
        {"0xG1", "0-9 and A-F"},
        {"0x1Fh", "0-9 and A-F"},
        {"FFh", "starts with a digit"},
        {"h", "starts with a digit"},
        {"-10h", "starts with a digit"},
        {"1Gh", "0-9 and A-F"},
        {"-0x10", "takes no sign"},
        {"12a", "expected decimal digits"},
        {"1.5", "expected decimal digits"},
        {"--1", "expected decimal digits"},
        {"ax", "expected decimal digits"},
    };
    for (const RejectionCase& c : cases) {
        SCOPED_TRACE(std::string(c.word));
        const std::string reason = rejection([&] { parse_number(c.word); });
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_NE(reason.find("bad number '" + std::string(c.word) + "'"), std::string::npos) << reason;
    }
}

struct AddressCase {
    std::string_view word;
    std::uint16_t segment;
    std::uint16_t offset;
};

TEST(ScriptAddresses, SegmentAndOffsetAreHexWithoutPrefixOrSuffix) {
    const std::vector<AddressCase> cases = {
        {"2000:0100", 0x2000, 0x0100}, {"0:0", 0, 0}, {"ffff:FFFF", 0xFFFF, 0xFFFF}, {"A000:1", 0xA000, 0x0001},
        {"0000:01E8", 0x0000, 0x01E8},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(std::string(c.word));
        const pc98::FarPtr p = parse_address(c.word);
        EXPECT_EQ(p.segment, c.segment);
        EXPECT_EQ(p.offset, c.offset);
    }
    for (const std::string_view word : {"2000", "2000:", ":0100", "12345:0", "0:12345", "0x2000:0", "2000h:0100",
                                        "2000:0100h", "2000:0:0", "20 00:0", "-1", "G000:0", "2000;0100", ""}) {
        SCOPED_TRACE(std::string(word));
        const std::string reason = rejection([&] { parse_address(word); });
        EXPECT_NE(reason.find("bad address"), std::string::npos) << reason;
    }
}

struct ValueCase {
    ValueType type;
    std::string_view word;
    std::uint32_t bits;      // as stored
    std::string_view shown;  // as read prints it
};

TEST(ScriptValues, EveryTypeTakesItsRangeAndShowsTheValueBack) {
    const std::vector<ValueCase> cases = {
        {ValueType::u8, "0", 0x00, "0"},
        {ValueType::u8, "255", 0xFF, "255"},
        {ValueType::u8, "0FFh", 0xFF, "255"},
        {ValueType::i8, "-128", 0x80, "-128"},
        {ValueType::i8, "127", 0x7F, "127"},
        {ValueType::i8, "-1", 0xFF, "-1"},
        {ValueType::i8, "0FFh", 0xFF, "-1"},  // hex is the bit pattern
        {ValueType::i8, "0x80", 0x80, "-128"},
        {ValueType::u16, "65535", 0xFFFF, "65535"},
        {ValueType::u16, "0x1234", 0x1234, "4660"},
        {ValueType::i16, "-32768", 0x8000, "-32768"},
        {ValueType::i16, "32767", 0x7FFF, "32767"},
        {ValueType::i16, "0FFFEh", 0xFFFE, "-2"},
        {ValueType::u32, "4294967295", 0xFFFFFFFF, "4294967295"},
        {ValueType::u32, "0x80000000", 0x80000000, "2147483648"},
        {ValueType::i32, "-2147483648", 0x80000000, "-2147483648"},
        {ValueType::i32, "2147483647", 0x7FFFFFFF, "2147483647"},
        {ValueType::i32, "0FFFFFFFFh", 0xFFFFFFFF, "-1"},
        {ValueType::far, "2000:0100", 0x20000100, "2000:0100"},
        {ValueType::far, "a:b", 0x000A000B, "000A:000B"},
        {ValueType::far, "-1", 0xFFFFFFFF, "FFFF:FFFF"},
        {ValueType::far, "0:0", 0, "0000:0000"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string(info(c.type).name) + " " + std::string(c.word));
        EXPECT_EQ(parse_value(c.word, c.type), c.bits);
        EXPECT_EQ(format_value(c.bits, c.type), c.shown);
    }
}

struct ValueRejectionCase {
    ValueType type;
    std::string_view word;
    std::string_view reason;
};

TEST(ScriptValues, ValuesThatDoNotFitTheirTypeAreRejected) {
    const std::vector<ValueRejectionCase> cases = {
        {ValueType::u8, "256", "does not fit u8 (0..255)"},
        {ValueType::u8, "-1", "does not fit u8 (0..255)"},
        {ValueType::u8, "100h", "does not fit u8"},
        {ValueType::i8, "128", "does not fit i8 (-128..127, or hex up to 0FFh as the bit pattern)"},
        {ValueType::i8, "-129", "does not fit i8"},
        {ValueType::i8, "100h", "does not fit i8"},
        {ValueType::u16, "65536", "does not fit u16 (0..65535)"},
        {ValueType::u16, "0x10000", "does not fit u16"},
        {ValueType::i16, "32768", "does not fit i16"},
        {ValueType::i16, "-32769", "does not fit i16"},
        {ValueType::u32, "4294967296", "does not fit u32 (0..4294967295)"},
        {ValueType::u32, "-1", "does not fit u32"},
        {ValueType::u32, "100000000h", "does not fit u32"},
        {ValueType::u32, "99999999999999999999999", "does not fit u32"},
        {ValueType::i32, "2147483648", "does not fit i32"},
        {ValueType::i32, "-2147483649", "does not fit i32"},
        {ValueType::far, "0x12345678", "bad far value '0x12345678'"},
        {ValueType::far, "-2", "bad far value"},
        {ValueType::far, "2000", "bad far value"},
        {ValueType::far, "12345:0", "bad far value"},
        {ValueType::u8, "1.0", "bad number"},
    };
    for (const ValueRejectionCase& c : cases) {
        SCOPED_TRACE(std::string(info(c.type).name) + " " + std::string(c.word));
        const std::string reason = rejection([&] { parse_value(c.word, c.type); });
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(ScriptValues, TypeNamesAreTheSevenOfTheLanguage) {
    const std::vector<std::pair<std::string_view, ValueType>> names = {
        {"u8", ValueType::u8},   {"i8", ValueType::i8},   {"u16", ValueType::u16}, {"i16", ValueType::i16},
        {"u32", ValueType::u32}, {"i32", ValueType::i32}, {"far", ValueType::far},
    };
    for (const auto& [name, type] : names) {
        EXPECT_EQ(parse_type(name), type) << name;
        EXPECT_EQ(info(type).name, name);
    }
    EXPECT_EQ(value_types().size(), names.size());
    for (const std::string_view word : {"U8", "u64", "int", "", "far32", "i 8"}) {
        SCOPED_TRACE(std::string(word));
        const std::string reason = rejection([&] { parse_type(word); });
        EXPECT_NE(reason.find("unknown type '" + std::string(word) + "' (types: u8 i8 u16 i16 u32 i32 far)"),
                  std::string::npos)
            << reason;
    }
}

TEST(ScriptValues, RawBytesAndWordsTakeSignedOrUnsignedDecimalAndHex) {
    EXPECT_EQ(parse_byte("-1"), 0xFF);
    EXPECT_EQ(parse_byte("255"), 0xFF);
    EXPECT_EQ(parse_byte("-128"), 0x80);
    EXPECT_EQ(parse_byte("0AAh"), 0xAA);
    EXPECT_EQ(parse_word("-1"), 0xFFFF);
    EXPECT_EQ(parse_word("65535"), 0xFFFF);
    EXPECT_EQ(parse_word("-32768"), 0x8000);
    EXPECT_EQ(parse_word("3025h"), 0x3025);
    for (const std::string_view word : {"256", "-129", "100h"}) {
        EXPECT_NE(rejection([&] { parse_byte(word); }).find("does not fit a byte (-128..255, or hex up to 0FFh)"),
                  std::string::npos)
            << word;
    }
    for (const std::string_view word : {"65536", "-32769", "10000h"}) {
        EXPECT_NE(rejection([&] { parse_word(word); }).find("does not fit a 16-bit register"), std::string::npos)
            << word;
    }
}

TEST(ScriptValues, CountsHaveNoSignAndStayInTheirRange) {
    EXPECT_EQ(parse_count("1", 1, 65536, "count"), 1u);
    EXPECT_EQ(parse_count("65536", 1, 65536, "count"), 65536u);
    EXPECT_EQ(parse_count("10000h", 0, 65536, "count"), 65536u);
    EXPECT_EQ(parse_count("0", 0, 65536, "count"), 0u);
    EXPECT_NE(rejection([] { parse_count("0", 1, 65536, "count"); }).find("count '0' is out of range (1..65536)"),
              std::string::npos);
    EXPECT_NE(rejection([] { parse_count("65537", 1, 65536, "count"); }).find("out of range"), std::string::npos);
    EXPECT_NE(rejection([] { parse_count("-1", 0, 65536, "count"); }).find("out of range"), std::string::npos);
}

// Every type stored at the last offset of a segment: its bytes wrap to offset 0 of the same
// segment, little-endian, and read back as written.
TEST(ScriptValues, StoredValuesAreLittleEndianAndWrapWithinTheSegment) {
    pc98::Memory memory;
    for (const ValueTypeInfo& t : value_types()) {
        SCOPED_TRACE(std::string(t.name));
        memory.fill(pc98::FarPtr::at(0x3000, 0), 0x10000, 0);
        memory.fill(pc98::FarPtr::at(0x4000, 0), 4, 0);
        const std::uint32_t bits = 0x89ABCDEF & (t.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * t.bytes)) - 1);
        const pc98::FarPtr at = pc98::FarPtr::at(0x3000, 0xFFFF);
        write_value(memory, at, t.type, bits);
        EXPECT_EQ(read_value(memory, at, t.type), bits);
        EXPECT_EQ(memory.read8(at), 0xEF);
        for (std::uint16_t i = 1; i < t.bytes; ++i) {
            EXPECT_EQ(memory.read8(pc98::FarPtr::at(0x3000, static_cast<std::uint16_t>(i - 1))),
                      static_cast<std::uint8_t>(bits >> (8 * i)));
        }
        for (std::uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(memory.read8(pc98::LinearAddress(0x40000 + i)), 0) << "the value left its segment";
        }
    }
}

TEST(ScriptRegisters, NineRegistersInTheirPrintedOrder) {
    const std::vector<std::string_view> names = {"ax", "bx", "cx", "dx", "si", "di", "bp", "ds", "es"};
    ASSERT_EQ(script_registers().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(script_registers()[i].name, names[i]);
        EXPECT_EQ(register_index(names[i]), i);
    }
    for (const std::string_view word : {"sp", "ss", "cs", "ip", "AX", "al", "flags", ""}) {
        EXPECT_FALSE(register_index(word).has_value()) << word;
    }
    pc98::Registers r;
    r.ax = 0x1234;
    r.bx = 0xABCD;
    r.cx = 1;
    r.dx = 2;
    r.si = 3;
    r.di = 4;
    r.bp = 5;
    r.ds = 0x2000;
    r.es = 0xFFFF;
    r.sp = 0x7777;  // not printed
    EXPECT_EQ(format_registers(r), "ax=1234 bx=ABCD cx=0001 dx=0002 si=0003 di=0004 bp=0005 ds=2000 es=FFFF");
}

}  // namespace
}  // namespace lumo3d::tools::script
