#include "tests/support/differences.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lumo3d::testing {

namespace {

std::string hex(std::uint32_t v, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, v);
    return text;
}

}  // namespace

std::optional<std::string> register_difference(const pc98::Registers& a, const pc98::Registers& b) {
    struct Field {
        const char* name;
        std::uint16_t pc98::Registers::*field;
    };
    constexpr Field fields[] = {
        {"ax", &pc98::Registers::ax},      {"bx", &pc98::Registers::bx}, {"cx", &pc98::Registers::cx},
        {"dx", &pc98::Registers::dx},      {"si", &pc98::Registers::si}, {"di", &pc98::Registers::di},
        {"bp", &pc98::Registers::bp},      {"sp", &pc98::Registers::sp}, {"ds", &pc98::Registers::ds},
        {"es", &pc98::Registers::es},      {"ss", &pc98::Registers::ss}, {"cs", &pc98::Registers::cs},
        {"fs", &pc98::Registers::fs},      {"gs", &pc98::Registers::gs}, {"ip", &pc98::Registers::ip},
        {"flags", &pc98::Registers::flags}};
    std::string text;
    for (const Field& f : fields) {
        if (a.*f.field != b.*f.field) {
            text += std::string(text.empty() ? "" : ", ") + f.name + " " + hex(a.*f.field, 4) + " against " +
                    hex(b.*f.field, 4);
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return "registers: " + text;
}

std::optional<std::string> memory_difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                             pc98::LinearAddress start) {
    // Most comparisons find nothing: memcmp says so at once, where the byte loop below would
    // be slow in the fuzz build, which instruments every comparison.
    const std::size_t common = std::min(a.size(), b.size());
    if (common == 0 || std::memcmp(a.data(), b.data(), common) == 0) {
        return std::nullopt;
    }
    std::size_t first = a.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            first = count == 0 ? i : first;
            ++count;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    const pc98::LinearAddress at = start + static_cast<std::uint32_t>(first);
    return std::to_string(count) + " bytes, the first at " + hex(at.value, 5) + "h: " + hex(a[first], 2) + " against " +
           hex(b[first], 2);
}

std::optional<std::string> line_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
        const std::string left = i < a.size() ? a[i] : "(nothing)";
        const std::string right = i < b.size() ? b[i] : "(nothing)";
        if (left != right) {
            return "line " + std::to_string(i + 1) + ": \"" + left + "\" against \"" + right + "\"";
        }
    }
    return std::nullopt;
}

}  // namespace lumo3d::testing
