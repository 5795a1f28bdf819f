#include "tools/script/value_type.hpp"

#include <cstdio>

#include "tools/script/numbers.hpp"
#include "tools/script/parse_error.hpp"

namespace lumo3d::tools::script {

namespace {

constexpr ValueTypeInfo type_table[] = {
    {ValueType::u8, "u8", 1, ValueKind::unsigned_integer},   {ValueType::i8, "i8", 1, ValueKind::signed_integer},
    {ValueType::u16, "u16", 2, ValueKind::unsigned_integer}, {ValueType::i16, "i16", 2, ValueKind::signed_integer},
    {ValueType::u32, "u32", 4, ValueKind::unsigned_integer}, {ValueType::i32, "i32", 4, ValueKind::signed_integer},
    {ValueType::far, "far", 4, ValueKind::far_pointer},
};

std::string type_names() {
    std::string names;
    for (const ValueTypeInfo& t : type_table) {
        names += names.empty() ? "" : " ";
        names += t.name;
    }
    return names;
}

// The signed value of an N-byte pattern.
std::int64_t sign_extended(std::uint32_t bits, std::uint8_t bytes) {
    const unsigned width = bytes * 8u;
    const std::int64_t value = bits;
    const std::int64_t sign = std::int64_t{1} << (width - 1);
    return (value ^ sign) - sign;
}

}  // namespace

std::span<const ValueTypeInfo> value_types() {
    return type_table;
}

const ValueTypeInfo& info(ValueType type) {
    return type_table[static_cast<std::size_t>(type)];
}

ValueType parse_type(std::string_view word) {
    for (const ValueTypeInfo& t : type_table) {
        if (t.name == word) {
            return t.type;
        }
    }
    throw ParseError("unknown type '" + std::string(word) + "' (types: " + type_names() + ")");
}

std::uint32_t parse_value(std::string_view word, ValueType type) {
    const ValueTypeInfo& t = info(type);
    switch (t.kind) {
        case ValueKind::far_pointer:
            if (word == "-1") {
                return pc98::FarPtr::none().as_u32();
            }
            try {
                return parse_address(word).as_u32();
            } catch (const ParseError&) {
                throw ParseError("bad far value '" + std::string(word) + "': expected SEG:OFF in hex, or -1");
            }
        case ValueKind::signed_integer:
            return parse_bits(word, t.bytes * 8u, Signedness::signed_value, t.name);
        case ValueKind::unsigned_integer:
            break;
    }
    return parse_bits(word, t.bytes * 8u, Signedness::unsigned_value, t.name);
}

std::string format_value(std::uint32_t bits, ValueType type) {
    const ValueTypeInfo& t = info(type);
    switch (t.kind) {
        case ValueKind::far_pointer: {
            const pc98::FarPtr p = pc98::FarPtr::from_u32(bits);
            char text[16];
            std::snprintf(text, sizeof text, "%04X:%04X", p.segment, p.offset);
            return text;
        }
        case ValueKind::signed_integer:
            return std::to_string(sign_extended(bits, t.bytes));
        case ValueKind::unsigned_integer:
            break;
    }
    return std::to_string(bits);
}

std::uint32_t read_value(const pc98::Memory& memory, pc98::FarPtr at, ValueType type) {
    switch (info(type).bytes) {
        case 1:
            return memory.read8(at);
        case 2:
            return memory.read16(at);
        default:
            return memory.read32(at);
    }
}

void write_value(pc98::Memory& memory, pc98::FarPtr at, ValueType type, std::uint32_t bits) {
    switch (info(type).bytes) {
        case 1:
            memory.write8(at, static_cast<std::uint8_t>(bits));
            break;
        case 2:
            memory.write16(at, static_cast<std::uint16_t>(bits));
            break;
        default:
            memory.write32(at, bits);
            break;
    }
}

}  // namespace lumo3d::tools::script
