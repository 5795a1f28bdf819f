#pragma once
// Matrix operations of the service functions 4, 5, 30 and 34.
// Units: 1.0 = 1024. Vectors are row vectors on the left: (v x M).c = sum over k of v.k M(k, c).
// Every division here truncates toward zero (divide_1024_truncating), unlike the kernels and
// rotations, which floor: a sum of -1023 gives 0 here and -1 there.
//   transform_vector       16-bit components, products and sums in 32 bits, results narrowed
//   transform_long_vector  32-bit components; products and sums wrap at 32 bits
//   invert_matrix          adjugate / determinant; the scaled determinant (2^30 per unit) is
//                          divided by 2^20, then each cofactor by it through idiv32, so a
//                          determinant below 1/1024 raises the divide error; results narrowed
//   orthonormalize_matrix  at 4096 per unit (elements times 4 in 16 bits), one row kept in
//                          direction, cross products divided by 4096 truncating, results / 4
// In every one of them the destination may be the source: all of it is read first.

#include <cstdint>

#include "fixmath/vector_types.hpp"
#include "platform/platform.hpp"

namespace lumo3d {

// Function 4.
void transform_vector(Platform& p, FarPtr source, FarPtr destination, FarPtr matrix);
// Function 5.
void transform_long_vector(Platform& p, FarPtr source, FarPtr destination, FarPtr matrix);
// Function 30.
void invert_matrix(Platform& p, FarPtr source, FarPtr destination);
// Function 34: mode 0, 1 or 2 keeps the direction of that row; any other mode copies.
void orthonormalize_matrix(Platform& p, FarPtr source, FarPtr destination, std::int16_t mode);

}  // namespace lumo3d
