#pragma once
// Scalar and vector arithmetic.
//   integer_sqrt          floor of the square root of an unsigned 32-bit value, exact
//   vector_length         length of three signed 32-bit components; components of 16384 or
//                         more are halved first (losing low bits) so the squares fit 32 bits
//   normalize_vector      a Vector3 scaled to length 1024 (function 32)
//   normalize_vector_4096 the same to length 4096
// The normalisations divide (c << 10 or << 12) by the floor of the length with a signed
// division truncating toward zero; a zero vector raises the divide error. Source and
// destination may be the same vector.

#include <cstdint>

#include "fixmath/vector_types.hpp"
#include "platform/platform.hpp"

namespace lumo3d {

std::uint32_t integer_sqrt(std::uint32_t n);
std::int32_t vector_length(std::int32_t x, std::int32_t y, std::int32_t z);
void normalize_vector(Platform& p, FarPtr source, FarPtr destination);
void normalize_vector_4096(Platform& p, FarPtr source, FarPtr destination);
// The value normalize_vector_4096 stores, for a vector the service holds itself.
Vector3 normalized_4096(Platform& p, const Vector3& v);

}  // namespace lumo3d
