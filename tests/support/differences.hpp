#pragma once
// Descriptions of where two machines differ, for the comparison of the two residents: each
// function returns nothing when the two agree, or one line that says where they first part
// and what each holds there.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc98/address.hpp"
#include "pc98/registers.hpp"

namespace lumo3d::testing {

std::optional<std::string> register_difference(const pc98::Registers& a, const pc98::Registers& b);
// Bytes of two copies of the same memory, the first at linear address `start`.
std::optional<std::string> memory_difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                             pc98::LinearAddress start);
std::optional<std::string> line_difference(const std::vector<std::string>& a, const std::vector<std::string>& b);

}  // namespace lumo3d::testing
