#pragma once
// Rotations by whole degrees (service functions 2, 3, 6 and 74), with the sines and cosines
// of the client's tables (1.0 = 1024; entry a of each table is for a degrees).
// Angles are signed 16-bit and reduced to 0..359 first: the remainder of a truncating
// division by 360, plus 360 when negative (-90 -> 270, -32768 -> 352, 32767 -> 7).
// Every product is signed 32-bit and every division by 1024 an arithmetic shift right by 10,
// which floors (divide_1024_flooring): (1, 0, 0) turned 45 degrees about Z is (0, -1, 0).
//   euler   angles given X, Y, Z, applied Y, then X, then Z; an angle that reduces to 0 is
//           skipped without reading the tables; intermediates stay 32-bit, and function 2
//           narrows only the final store to 16 bits
//   axis    a matrix from the unit axis (length 1024): each product p (x) q = (p q) >> 10
//           narrowed to 16 bits, sums and differences in 16 bits; then v x R, floored
// Source and destination may be the same vector: the source is read first.
// Until function 13 has handed over the tables their pointers are null; the rotations then do
// nothing at all rather than read through a null pointer.

#include <cstdint>

#include "fixmath/vector_types.hpp"
#include "platform/platform.hpp"

namespace lumo3d {

std::int16_t reduce_angle(std::int16_t angle);

// Whether function 13 has handed over both tables.
bool has_angle_tables(Platform& p);

// The rotation of function 2 and 3 on a vector the service holds.
LongVector3 rotated_euler(Platform& p, const LongVector3& v, const EulerAngles& angles);

// Function 2.
void rotate_vector_euler(Platform& p, FarPtr source, FarPtr destination, const EulerAngles& angles);
// Function 3.
void rotate_long_vector_euler(Platform& p, FarPtr source, FarPtr destination, const EulerAngles& angles);
// Function 6.
void rotate_vector_about_axis(Platform& p, FarPtr source, FarPtr destination, FarPtr axis, std::int16_t angle);
// Function 74: both vectors in place, the first and then the second, by one matrix.
void rotate_vector_pair_about_axis(Platform& p, FarPtr first, FarPtr second, FarPtr axis, std::int16_t angle);

}  // namespace lumo3d
