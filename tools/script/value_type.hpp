#pragma once
// The types of the memory commands (u8 i8 u16 i16 u32 i32 far): how a value is written in a
// script, printed back, and stored in the machine's memory. A value is kept as the bit
// pattern it has in memory; a far value as its 32-bit form (offset in the low word).
//
// Decimal values must lie in their type's range; hex values are the bit pattern and must fit
// the type's width ("i8 0FFh" is -1, "u8 -1" and "i8 128" are errors). A far value is
// SEG:OFF, or -1 for FFFF:FFFF. Printed values are decimal, far values SSSS:OOOO.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc98/address.hpp"
#include "pc98/memory.hpp"

namespace lumo3d::tools::script {

enum class ValueType : std::uint8_t { u8, i8, u16, i16, u32, i32, far };

enum class ValueKind : std::uint8_t { unsigned_integer, signed_integer, far_pointer };

struct ValueTypeInfo {
    ValueType type;
    std::string_view name;
    std::uint8_t bytes;
    ValueKind kind;
};

// Every type, in the order the reference lists them.
std::span<const ValueTypeInfo> value_types();
const ValueTypeInfo& info(ValueType type);

ValueType parse_type(std::string_view word);
std::uint32_t parse_value(std::string_view word, ValueType type);
std::string format_value(std::uint32_t bits, ValueType type);

// Little-endian, the bytes of one value wrapping within the segment as the machine's do.
std::uint32_t read_value(const pc98::Memory& memory, pc98::FarPtr at, ValueType type);
void write_value(pc98::Memory& memory, pc98::FarPtr at, ValueType type, std::uint32_t bits);

}  // namespace lumo3d::tools::script
