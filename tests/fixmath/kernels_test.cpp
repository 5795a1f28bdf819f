#include "fixmath/kernels.hpp"

#include <gtest/gtest.h>

#include "fixmath/matrix.hpp"
#include "tests/support/bare_platform.hpp"
#include "tests/support/printers.hpp"

namespace lumo3d {
namespace {

using testing::BarePlatform;

constexpr Matrix3 rows(Vector3 a, Vector3 b, Vector3 c) {
    return Matrix3{{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z}};
}
constexpr Matrix3 half = rows({512, 0, 0}, {0, 512, 0}, {0, 0, 512});
constexpr Matrix3 z90 = rows({0, -1024, 0}, {1024, 0, 0}, {0, 0, 1024});
constexpr Matrix3 y90 = rows({0, 0, 1024}, {0, 1024, 0}, {-1024, 0, 0});

struct VectorCase {
    Vector3 in;
    Matrix3 m;
    Vector3 out;
};

TEST(TransformKernels, VectorTimesMatrixFloors) {
    const VectorCase cases[] = {
        {{-1, 0, 0}, half, {-1, 0, 0}},  // the truncating function 4 gives 0
        {{-3, 5, 7}, half, {-2, 2, 3}},  // and (-1, 2, 3)
        {{-1, 0, 0}, rows({1023, 0, 0}, {0, 1023, 0}, {0, 0, 1023}), {-1, 0, 0}},
        {{100, 200, 300}, z90, {200, -100, 300}},
        {{100, -200, 300}, identity_matrix, {100, -200, 300}},
        {{32767, 32767, 0}, rows({1024, 0, 0}, {1024, 0, 0}, {0, 0, 0}), {-2, 0, 0}},  // 65534 keeps its low word
    };
    for (const VectorCase& c : cases) {
        EXPECT_EQ(vector_times_matrix(c.in, c.m), c.out) << c.in << " x " << c.m;
    }
}

TEST(TransformKernels, LongVectorTimesMatrixFloorsAndWraps) {
    EXPECT_EQ(long_vector_times_matrix({-1000000, 0, 0}, rows({887, 512, 0}, {-512, 887, 0}, {0, 0, 1024})),
              (LongVector3{-866211, -500000, 0}));
    EXPECT_EQ(long_vector_times_matrix({-3, 5, 7}, half), (LongVector3{-2, 2, 3}));
    EXPECT_EQ(long_vector_times_matrix({2097152, 0, 0}, identity_matrix), (LongVector3{-2097152, 0, 0}));
}

TEST(TransformKernels, MatrixProductOrder) {
    EXPECT_EQ(matrix_product(z90, y90), rows({0, -1024, 0}, {0, 0, 1024}, {-1024, 0, 0}));
    EXPECT_EQ(matrix_product(y90, z90), rows({0, 0, 1024}, {1024, 0, 0}, {0, 1024, 0}));
    EXPECT_EQ(matrix_product(identity_matrix, z90), z90);
    EXPECT_EQ(matrix_product(z90, identity_matrix), z90);
    EXPECT_EQ(matrix_product(rows({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}), half), rows({-1, 0, 0}, {0, 0, 0}, {0, 0, 0}));
}

// The kernels on records in memory, where a result may overlap an input.
class KernelsInMemory : public ::testing::Test {
protected:
    Platform& p() { return bare.platform(); }
    FarPtr at(std::uint16_t offset) const { return BarePlatform::memory + offset; }

    BarePlatform bare;
};

TEST_F(KernelsInMemory, ResultsMayOverlapTheirInputs) {
    write_matrix3(p(), at(0), z90);
    write_matrix3(p(), at(18), y90);
    multiply_matrices_kernel(p(), at(0), at(0), at(18));
    EXPECT_EQ(read_matrix3(p(), at(0)), rows({0, -1024, 0}, {0, 0, 1024}, {-1024, 0, 0}));

    write_matrix3(p(), at(0), z90);
    multiply_matrices_kernel(p(), at(18), at(18), at(0));
    EXPECT_EQ(read_matrix3(p(), at(18)), rows({0, 0, 1024}, {1024, 0, 0}, {0, 1024, 0}));

    write_matrix3(p(), at(0), z90);
    multiply_matrices_kernel(p(), at(0), at(0), at(0));  // all three the same
    EXPECT_EQ(read_matrix3(p(), at(0)), matrix_product(z90, z90));

    write_vector3(p(), at(40), {100, 200, 300});
    transform_vector_kernel(p(), at(40), at(40), at(0 + 0));
    EXPECT_EQ(read_vector3(p(), at(40)), vector_times_matrix({100, 200, 300}, matrix_product(z90, z90)));

    write_matrix3(p(), at(0), z90);
    write_vector3(p(), at(40), {100, 200, 300});
    transform_vector_kernel(p(), at(40), at(40), at(0));
    EXPECT_EQ(read_vector3(p(), at(40)), (Vector3{200, -100, 300}));

    write_long_vector3(p(), at(50), {100, 200, 300});
    transform_long_vector_kernel(p(), at(50), at(50), at(0));
    EXPECT_EQ(read_long_vector3(p(), at(50)), (LongVector3{200, -100, 300}));

    write_matrix3(p(), at(0), identity_matrix);
    write_matrix3(p(), at(18), y90);
    multiply_matrices_kernel(p(), at(18), at(18), at(0));
    EXPECT_EQ(read_matrix3(p(), at(18)), y90);
}

// The parent kernels write the second of their pair only, through current_parent_matrix.
TEST_F(KernelsInMemory, ParentKernelsWriteTheSecondOfTheirPair) {
    const FarPtr parent = at(0), pair = at(32), vectors = at(96), canary = at(120);
    write_matrix3(p(), parent, z90);
    p().state().current_parent_matrix = parent;

    write_matrix3(p(), pair, y90);
    write_matrix3(p(), pair + 18, identity_matrix);
    parent_matrix_kernel(p(), pair);
    EXPECT_EQ(read_matrix3(p(), pair), y90);
    EXPECT_EQ(read_matrix3(p(), pair + 18), matrix_product(y90, z90));

    write_long_vector3(p(), vectors, {-1, 5, 7});
    write_long_vector3(p(), vectors + 12, {9, 9, 9});
    p().poke32(canary, 0xA5A5A5A5);
    p().state().current_parent_matrix = at(200);
    write_matrix3(p(), at(200), half);
    parent_vector_kernel(p(), vectors);
    EXPECT_EQ(read_long_vector3(p(), vectors), (LongVector3{-1, 5, 7}));
    EXPECT_EQ(read_long_vector3(p(), vectors + 12), (LongVector3{-1, 2, 3}));
    EXPECT_EQ(p().peek32(canary), 0xA5A5A5A5u);
}

}  // namespace
}  // namespace lumo3d
