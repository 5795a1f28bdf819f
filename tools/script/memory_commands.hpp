#pragma once
// The commands on the machine's memory: write, read, expect and fill. Successive values lie
// one after another from the address on, their offsets wrapping within the segment.

#include <cstdint>
#include <string>
#include <vector>

#include "pc98/address.hpp"
#include "tools/script/command_table.hpp"
#include "tools/script/value_type.hpp"

namespace lumo3d::tools::script {

// write ADDR TYPE V... and expect ADDR TYPE V...
struct MemoryValues {
    std::string address_text;  // as written, for messages
    pc98::FarPtr at;
    ValueType type = ValueType::u8;
    std::vector<std::uint32_t> values;
};
MemoryValues parse_memory_values(const Arguments& arguments);
void run_write(RunContext& context, const MemoryValues& command);
void run_expect(RunContext& context, const MemoryValues& command);

// read ADDR TYPE N
struct ReadCommand {
    std::string address_text;
    pc98::FarPtr at;
    ValueType type = ValueType::u8;
    std::uint32_t count = 0;
};
ReadCommand parse_read(const Arguments& arguments);
void run_read(RunContext& context, const ReadCommand& command);

// fill ADDR N BYTE
struct FillCommand {
    pc98::FarPtr at;
    std::uint32_t count = 0;
    std::uint8_t byte = 0;
};
FillCommand parse_fill(const Arguments& arguments);
void run_fill(RunContext& context, const FillCommand& command);

// At most a whole segment: a longer run would only go round it again.
inline constexpr std::uint32_t max_count = 0x10000;

}  // namespace lumo3d::tools::script
