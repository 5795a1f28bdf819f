#pragma once
// The 16-bit registers a script may set and sees printed by `int`, in their printed order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc98/registers.hpp"

namespace lumo3d::tools::script {

struct RegisterName {
    std::string_view name;
    std::uint16_t pc98::Registers::*field;
};

inline constexpr std::size_t script_register_count = 9;

// ax bx cx dx si di bp ds es.
std::span<const RegisterName> script_registers();

// The position in script_registers() of the register called `name`, or nullopt.
std::optional<std::size_t> register_index(std::string_view name);

// "ax=0000 bx=0000 cx=0000 dx=0000 si=0000 di=0000 bp=0000 ds=0000 es=0000".
std::string format_registers(const pc98::Registers& registers);

}  // namespace lumo3d::tools::script
