#pragma once
// The transform kernels of the scene pipeline: products with a Matrix3 that divide by 1024
// with an arithmetic shift right by 10 (divide_1024_flooring, toward minus infinity), not with
// the truncating division of the service functions 4 and 5: (-1023) gives -1 here, 0 there.
// Units: 1.0 = 1024; row vectors on the left, (v x M).c = v.x M(0,c) + v.y M(1,c) + v.z M(2,c).
// Operands are sign-extended to 32 bits, each product and the three-term sum wrap at 32 bits;
// a 16-bit result (Vector3, Matrix3) keeps the low word of the shifted sum, a 32-bit result all.
// A result may share storage with an input: every kernel reads all its inputs before it writes.

#include "fixmath/vector_types.hpp"
#include "platform/platform.hpp"

namespace lumo3d {

// The products themselves, for values the service holds.
Matrix3 matrix_product(const Matrix3& a, const Matrix3& b);
Vector3 vector_times_matrix(const Vector3& v, const Matrix3& m);
LongVector3 long_vector_times_matrix(const LongVector3& v, const Matrix3& m);

// R = A x B. The result comes second, between the two factors.
void multiply_matrices_kernel(Platform& p, FarPtr a, FarPtr r, FarPtr b);
// out = v x M.
void transform_vector_kernel(Platform& p, FarPtr v, FarPtr out, FarPtr m);
void transform_long_vector_kernel(Platform& p, FarPtr v, FarPtr out, FarPtr m);

// The second Matrix3 of the pair at `pair` (18 bytes on) := the first x the matrix at
// current_parent_matrix.
void parent_matrix_kernel(Platform& p, FarPtr pair);
// The second LongVector3 of the pair at `pair` (12 bytes on) := the first x the matrix at
// current_parent_matrix.
void parent_vector_kernel(Platform& p, FarPtr pair);

}  // namespace lumo3d
