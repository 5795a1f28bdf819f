#include <gtest/gtest.h>

#include "pc98/dos/dos.hpp"
#include "tests/support/printers.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using testing::ServiceMachine;

constexpr Matrix3 rows(Vector3 a, Vector3 b, Vector3 c) {
    return Matrix3{{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z}};
}
constexpr Matrix3 diagonal(std::int16_t a, std::int16_t b, std::int16_t c) {
    return rows({a, 0, 0}, {0, b, 0}, {0, 0, c});
}

// 30 degrees about Z, and its transpose.
constexpr Matrix3 turn30 = rows({887, 512, 0}, {-512, 887, 0}, {0, 0, 1024});
constexpr Matrix3 turn30_back = rows({887, -512, 0}, {512, 887, 0}, {0, 0, 1024});

// Functions 4, 5, 30 and 34 through interrupt 7Ah.
class MatrixOperations : public ::testing::Test {
protected:
    Vector3 transform(const Vector3& v, const Matrix3& m) {
        const FarPtr source = service.allocate(6), matrix = service.allocate(18), destination = service.allocate(6);
        service.write_vector3(source, v);
        service.write_matrix3(matrix, m);
        service.client().transform_vector(source, destination, matrix);
        return service.read_vector3(destination);
    }
    LongVector3 transform_long(const LongVector3& v, const Matrix3& m) {
        const FarPtr source = service.allocate(12), matrix = service.allocate(18), destination = service.allocate(12);
        service.write_long_vector3(source, v);
        service.write_matrix3(matrix, m);
        service.client().transform_long_vector(source, destination, matrix);
        return service.read_long_vector3(destination);
    }
    Matrix3 invert(const Matrix3& m) {
        const FarPtr source = service.allocate(18), destination = service.allocate(18);
        service.write_matrix3(source, m);
        service.client().invert_matrix(source, destination);
        return service.read_matrix3(destination);
    }
    Matrix3 orthonormalize(const Matrix3& m, std::int16_t mode) {
        const FarPtr source = service.allocate(18), destination = service.allocate(18);
        service.write_matrix3(source, m);
        service.client().orthonormalize_matrix(source, destination, mode);
        return service.read_matrix3(destination);
    }
    void expect_divide_overflow() {
        const std::vector<std::uint8_t> bytes = service.console_bytes();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\r\nDivide overflow\r\n");
    }

    ServiceMachine service;
};

struct TransformCase {
    Vector3 in;
    Matrix3 m;
    Vector3 out;
};

TEST_F(MatrixOperations, TransformVectorDividesTruncatingTowardZero) {
    const TransformCase cases[] = {
        {{-1, 0, 0}, diagonal(1023, 1023, 1023), {0, 0, 0}},  // the kernels give -1
        {{-3, 5, 7}, diagonal(512, 512, 512), {-1, 2, 3}},    // the kernels give (-2, 2, 3)
        {{100, -200, 300}, identity_matrix, {100, -200, 300}},
        {{100, 200, 300}, turn30, {-13, 223, 300}},
        {{-13, 223, 300}, turn30_back, {100, 199, 300}},
        // The sum of three products near 2^30 wraps at 32 bits before the division: -191,
        // where the unwrapped sum would give -192.
        {{32767, 32767, 32767}, rows({32767, 0, 0}, {32767, 0, 0}, {32767, 0, 0}), {-191, 0, 0}},
    };
    for (const TransformCase& c : cases) {
        EXPECT_EQ(transform(c.in, c.m), c.out) << c.in << " x " << c.m;
    }
}

TEST_F(MatrixOperations, TransformVectorInPlace) {
    const FarPtr v = service.allocate(6), matrix = service.allocate(18);
    service.write_vector3(v, {100, 200, 300});
    service.write_matrix3(matrix, turn30);
    service.client().transform_vector(v, v, matrix);
    EXPECT_EQ(service.read_vector3(v), (Vector3{-13, 223, 300}));
}

struct LongTransformCase {
    LongVector3 in;
    Matrix3 m;
    LongVector3 out;
};

TEST_F(MatrixOperations, TransformLongVectorDividesTruncatingAndWraps) {
    const LongTransformCase cases[] = {
        {{-1, 0, 0}, diagonal(1023, 1023, 1023), {0, 0, 0}},
        {{1000000, 0, 0}, turn30, {866210, 500000, 0}},
        {{-1000000, 0, 0}, turn30, {-866210, -500000, 0}},  // the kernel floors to -866211
        {{699050, 699050, 699050}, diagonal(1024, 1024, 1024), {699050, 699050, 699050}},
        {{2097152, 0, 0}, diagonal(1024, 1024, 1024), {-2097152, 0, 0}},  // 2^31 wraps
    };
    for (const LongTransformCase& c : cases) {
        EXPECT_EQ(transform_long(c.in, c.m), c.out) << c.in << " x " << c.m;
    }
}

struct MatrixCase {
    Matrix3 in;
    Matrix3 out;
};

TEST_F(MatrixOperations, InvertMatrix) {
    const MatrixCase cases[] = {
        {identity_matrix, identity_matrix},
        {rows({0, 1024, 0}, {-1024, 0, 0}, {0, 0, 1024}), rows({0, -1024, 0}, {1024, 0, 0}, {0, 0, 1024})},
        {diagonal(2048, 512, 1024), diagonal(512, 2048, 1024)},
        {turn30, turn30_back},
        {diagonal(-1024, 1024, 1024), diagonal(-1024, 1024, 1024)},
    };
    for (const MatrixCase& c : cases) {
        EXPECT_EQ(invert(c.in), c.out) << c.in;
    }
}

TEST_F(MatrixOperations, InvertMatrixInPlace) {
    const FarPtr m = service.allocate(18);
    service.write_matrix3(m, turn30);
    service.client().invert_matrix(m, m);
    EXPECT_EQ(service.read_matrix3(m), turn30_back);
}

// A determinant below 1/1024 truncates to 0: the division by it raises the divide error,
// and DOS ends the client as it ends a program whose division faults.
TEST_F(MatrixOperations, InvertingASingularMatrixRaisesTheDivideError) {
    for (const Matrix3& singular : {Matrix3{}, diagonal(1, 1, 1024)}) {
        ServiceMachine fresh;
        const FarPtr source = fresh.allocate(18), destination = fresh.allocate(18);
        fresh.write_matrix3(source, singular);
        fresh.write_matrix3(destination, diagonal(7, 7, 7));
        try {
            fresh.client().invert_matrix(source, destination);
            ADD_FAILURE() << "the division by a zero determinant came back for " << singular;
        } catch (const pc98::ProgramExit& exit) {
            EXPECT_EQ(exit.status.how, pc98::Termination::divide_error);
        }
        const std::vector<std::uint8_t> bytes = fresh.console_bytes();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\r\nDivide overflow\r\n");
        EXPECT_EQ(fresh.read_matrix3(destination), diagonal(7, 7, 7)) << "nothing is written before the fault";
    }
}

struct OrthonormalizeCase {
    Matrix3 in;
    std::int16_t mode;
    Matrix3 out;
};

TEST_F(MatrixOperations, OrthonormalizeKeepsTheDirectionOfOneRow) {
    const Matrix3 skewed = rows({1000, 100, 0}, {0, 1000, 0}, {0, 0, 1024});
    const Matrix3 sheared = rows({1024, 0, 0}, {724, 724, 0}, {0, 0, 1024});
    const OrthonormalizeCase cases[] = {
        {identity_matrix, 0, identity_matrix},
        {identity_matrix, 1, identity_matrix},
        {identity_matrix, 2, identity_matrix},
        {identity_matrix, 7, identity_matrix},
        {skewed, 0, rows({1019, 101, 0}, {-101, 1019, 0}, {0, 0, 1024})},
        {skewed, 1, rows({1019, 0, 0}, {0, 1024, 0}, {0, 0, 1019})},
        {skewed, 2, identity_matrix},
        {skewed, -1, skewed},  // any other mode copies
        {skewed, 3, skewed},
        // The rebuilt rows are shortened by the sine of 45 degrees.
        {sheared, 1, rows({511, -511, 0}, {724, 724, 0}, {0, 0, 724})},
        // Mode 0 rebuilds row 1 and never normalises it, so it may be zero.
        {rows({1024, 0, 0}, {0, 0, 0}, {0, 0, 1024}), 0, identity_matrix},
        // Elements are taken times 4 in 16 bits: 8192 wraps to -32768, and -32768 / 4.
        {diagonal(8192, 8192, 8192), 9, diagonal(-8192, -8192, -8192)},
    };
    for (const OrthonormalizeCase& c : cases) {
        EXPECT_EQ(orthonormalize(c.in, c.mode), c.out) << c.in << " mode " << c.mode;
    }
}

TEST_F(MatrixOperations, OrthonormalizeInPlace) {
    const FarPtr m = service.allocate(18);
    service.write_matrix3(m, rows({1000, 100, 0}, {0, 1000, 0}, {0, 0, 1024}));
    service.client().orthonormalize_matrix(m, m, 0);
    EXPECT_EQ(service.read_matrix3(m), rows({1019, 101, 0}, {-101, 1019, 0}, {0, 0, 1024}));
}

TEST_F(MatrixOperations, OrthonormalizingAZeroRowRaisesTheDivideError) {
    const FarPtr source = service.allocate(18), destination = service.allocate(18);
    service.write_matrix3(source, rows({1024, 0, 0}, {0, 1024, 0}, {0, 0, 0}));
    try {
        service.client().orthonormalize_matrix(source, destination, 0);  // normalises rows 0 and 2
        FAIL() << "the normalisation of a zero row came back";
    } catch (const pc98::ProgramExit& exit) {
        EXPECT_EQ(exit.status, (pc98::ExitStatus{pc98::divide_overflow_exit_code, pc98::Termination::divide_error}));
    }
    expect_divide_overflow();
}

}  // namespace
}  // namespace lumo3d
