#pragma once
// The commands that drive the machine: dos (a command line at the DOS prompt), key (keys
// typed ahead for the program it runs), call (a
// service call through INT 7Ah), int (any software interrupt with registers) and trace.
// They all act on the machine's one register file, inside the script's own program.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc98/address.hpp"
#include "pc98/keyboard.hpp"
#include "tools/script/command_table.hpp"
#include "tools/script/register_names.hpp"

namespace lumo3d::tools::script {

// dos LINE...
struct DosCommand {
    std::string line;
};
DosCommand parse_dos(const Arguments& arguments);
void run_dos(RunContext& context, const DosCommand& command);

// key TEXT...: the keys that type TEXT, typed ahead for the keyboard BIOS.
struct KeyCommand {
    std::vector<pc98::Key> keys;
};
KeyCommand parse_key(const Arguments& arguments);
void run_key(RunContext& context, const KeyCommand& command);

// call FN [ADDR]
struct CallCommand {
    std::uint16_t function = 0;
    pc98::FarPtr block;
};
CallCommand parse_call(const Arguments& arguments);
void run_call(RunContext& context, const CallCommand& command);

// int N [REG=V...]; the registers in the order of script_registers(), those not given empty.
struct InterruptCommand {
    std::uint8_t vector = 0;
    std::array<std::optional<std::uint16_t>, script_register_count> registers{};
};
InterruptCommand parse_interrupt(const Arguments& arguments);
void run_interrupt(RunContext& context, const InterruptCommand& command);

// trace on|off
enum class TraceSwitch : std::uint8_t { off, on };
struct TraceCommand {
    TraceSwitch state = TraceSwitch::off;
};
TraceCommand parse_trace(const Arguments& arguments);
void run_trace(RunContext& context, const TraceCommand& command);

inline constexpr std::uint8_t service_interrupt = 0x7A;

}  // namespace lumo3d::tools::script
