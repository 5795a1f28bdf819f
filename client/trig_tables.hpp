#pragma once
// The standard sine and cosine tables a client hands over with function 13: entry a holds
// 1024 sin(a degrees) or 1024 cos(a degrees), rounded to the nearest integer, a = 0..359.

#include <array>
#include <cstdint>

namespace lumo3d::client {

using TrigTable = std::array<std::int16_t, 360>;

TrigTable standard_sine_table();
TrigTable standard_cosine_table();

}  // namespace lumo3d::client
