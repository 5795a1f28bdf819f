#include "tools/script/register_names.hpp"

#include <cstdio>
#include <iterator>

namespace lumo3d::tools::script {

namespace {

using pc98::Registers;

constexpr RegisterName register_table[] = {
    {"ax", &Registers::ax}, {"bx", &Registers::bx}, {"cx", &Registers::cx},
    {"dx", &Registers::dx}, {"si", &Registers::si}, {"di", &Registers::di},
    {"bp", &Registers::bp}, {"ds", &Registers::ds}, {"es", &Registers::es},
};
static_assert(std::size(register_table) == script_register_count);

}  // namespace

std::span<const RegisterName> script_registers() {
    return register_table;
}

std::optional<std::size_t> register_index(std::string_view name) {
    for (std::size_t i = 0; i < std::size(register_table); ++i) {
        if (register_table[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::string format_registers(const pc98::Registers& registers) {
    std::string text;
    for (const RegisterName& r : register_table) {
        char value[8];
        std::snprintf(value, sizeof value, "%04X", registers.*r.field);
        if (!text.empty()) {
            text += ' ';
        }
        text += r.name;
        text += '=';
        text += value;
    }
    return text;
}

}  // namespace lumo3d::tools::script
