#include "fixmath/rotation.hpp"

#include <gtest/gtest.h>

#include "tests/support/printers.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using client::Angles;
using testing::ServiceMachine;

TEST(ReduceAngle, TakesTheTruncatingRemainderAndAdds360WhenNegative) {
    const std::int16_t cases[][2] = {{0, 0},   {359, 359}, {360, 0},      {-90, 270}, {-360, 0},
                                     {725, 5}, {-1, 359},  {-32768, 352}, {32767, 7}, {-359, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(reduce_angle(c[0]), c[1]) << c[0];
    }
}

// Functions 2, 3, 6 and 74 through interrupt 7Ah, with the standard tables.
class Rotations : public ::testing::Test {
protected:
    Rotations() : environment(service.set_standard_environment()) {}

    Vector3 euler(const Vector3& v, Angles angles) {
        const FarPtr source = service.allocate(6), destination = service.allocate(6);
        service.write_vector3(source, v);
        service.client().rotate_vector_euler(source, destination, angles);
        return service.read_vector3(destination);
    }
    LongVector3 long_euler(const LongVector3& v, Angles angles) {
        const FarPtr source = service.allocate(12), destination = service.allocate(12);
        service.write_long_vector3(source, v);
        service.client().rotate_long_vector_euler(source, destination, angles);
        return service.read_long_vector3(destination);
    }
    Vector3 about_axis(const Vector3& v, const Vector3& axis, std::int16_t angle) {
        const FarPtr source = service.allocate(6), destination = service.allocate(6), axis_at = service.allocate(6);
        service.write_vector3(source, v);
        service.write_vector3(axis_at, axis);
        service.client().rotate_vector_about_axis(source, destination, axis_at, angle);
        return service.read_vector3(destination);
    }

    ServiceMachine service;
    client::BuiltEnvironment environment;
};

struct EulerCase {
    Vector3 in;
    Angles angles;
    Vector3 out;
};

TEST_F(Rotations, EulerAppliesYThenXThenZAndFloors) {
    const EulerCase cases[] = {
        {{1024, 0, 0}, {0, 0, 90}, {0, -1024, 0}},
        {{1024, 0, 0}, {0, 90, 0}, {0, 0, 1024}},
        {{0, 1024, 0}, {90, 0, 0}, {0, 0, -1024}},
        {{0, 0, 1024}, {90, 0, 0}, {0, 1024, 0}},
        {{1024, 0, 0}, {90, 90, 0}, {0, 1024, 0}},  // Y first: X first would give (0, 0, 1024)
        {{1, 0, 0}, {0, 0, 45}, {0, -1, 0}},        // (-724) >> 10 is -1
        {{100, 200, 300}, {30, 45, 60}, {200, 280, 144}},
        {{1024, 0, 0}, {0, 0, -90}, {0, 1024, 0}},
        // The intermediate z of 42421 stays 32-bit; narrowed it would give (0, -16344, ...).
        {{30000, 0, 30000}, {45, 45, 0}, {0, 29992, 29992}},
        // Only the final store narrows: 42421 is kept as its low word.
        {{30000, 30000, 0}, {0, 0, 45}, {-23115, 0, 0}},
    };
    for (const EulerCase& c : cases) {
        EXPECT_EQ(euler(c.in, c.angles), c.out)
            << c.in << " by " << c.angles.about_x << ", " << c.angles.about_y << ", " << c.angles.about_z;
    }
}

TEST_F(Rotations, EulerReducesEachAngle) {
    const Vector3 v{100, 200, 300};
    EXPECT_EQ(euler(v, {-90, 0, 0}), euler(v, {270, 0, 0}));
    EXPECT_EQ(euler(v, {0, 725, 0}), euler(v, {0, 5, 0}));
    EXPECT_EQ(euler(v, {0, 0, -32768}), euler(v, {0, 0, 352}));
    EXPECT_NE(euler(v, {0, 5, 0}), v);
}

// An angle that reduces to 0 reads no table: entry 0 may hold anything.
TEST_F(Rotations, ZeroAnglesAreSkippedWithoutReadingTheTables) {
    service.write16(environment.cosine_table, 999);
    service.write16(environment.sine_table, 77);
    for (const Angles angles : {Angles{0, 0, 0}, Angles{360, -360, 720}}) {
        EXPECT_EQ(euler({123, -456, 789}, angles), (Vector3{123, -456, 789}));
        EXPECT_EQ(long_euler({1234567, -2345678, 345678}, angles), (LongVector3{1234567, -2345678, 345678}));
    }
}

TEST_F(Rotations, EulerInPlace) {
    const FarPtr v = service.allocate(6);
    service.write_vector3(v, {100, 200, 300});
    service.client().rotate_vector_euler(v, v, {30, 45, 60});
    EXPECT_EQ(service.read_vector3(v), (Vector3{200, 280, 144}));
}

TEST_F(Rotations, LongEulerKeeps32BitComponents) {
    EXPECT_EQ(long_euler({100, 200, 300}, {30, 45, 60}), (LongVector3{200, 280, 144}));
    EXPECT_EQ(long_euler({1000000, 0, 0}, {0, 0, 30}), (LongVector3{866210, -500000, 0}));
    EXPECT_EQ(long_euler({30000, 30000, 0}, {0, 0, 45}), (LongVector3{42421, 0, 0}));
    EXPECT_EQ(long_euler({-1, 0, 0}, {0, 0, 45}), (LongVector3{-1, 0, 0}));  // floor of -724 / 1024
}

struct AxisCase {
    Vector3 in;
    Vector3 axis;
    std::int16_t angle;
    Vector3 out;
};

TEST_F(Rotations, AboutAnAxis) {
    const AxisCase cases[] = {
        {{1024, 0, 0}, {0, 0, 1024}, 90, {0, -1024, 0}},  // as the rotation about Z
        {{100, 200, 300}, {0, 0, 1024}, 60, {223, 13, 300}},     {{100, 200, 300}, {0, 1024, 0}, 45, {-142, 200, 282}},
        {{100, 200, 300}, {591, 591, 591}, 120, {199, 299, 99}},  // the axes cycled, a little short
        {{100, 200, 300}, {591, 591, 591}, 0, {100, 200, 300}},   // the matrix is exactly the identity
        {{100, 200, 300}, {0, 0, 1024}, -300, {223, 13, 300}},
    };
    for (const AxisCase& c : cases) {
        EXPECT_EQ(about_axis(c.in, c.axis, c.angle), c.out) << c.in << " about " << c.axis << " by " << c.angle;
    }
    EXPECT_EQ(about_axis({100, 200, 300}, {0, 1024, 0}, 45), euler({100, 200, 300}, {0, 45, 0}));
    EXPECT_EQ(about_axis({100, 200, 300}, {1024, 0, 0}, 30), euler({100, 200, 300}, {30, 0, 0}));
}

TEST_F(Rotations, AboutAnAxisInPlace) {
    const FarPtr v = service.allocate(6), axis = service.allocate(6);
    service.write_vector3(v, {100, 200, 300});
    service.write_vector3(axis, {0, 0, 1024});
    service.client().rotate_vector_about_axis(v, v, axis, 60);
    EXPECT_EQ(service.read_vector3(v), (Vector3{223, 13, 300}));
}

TEST_F(Rotations, PairAboutAnAxisTurnsBothInPlace) {
    const FarPtr first = service.allocate(6), second = service.allocate(6), axis = service.allocate(6);
    service.write_vector3(first, {100, 200, 300});
    service.write_vector3(second, {1024, 0, 0});
    service.write_vector3(axis, {0, 0, 1024});
    service.client().rotate_vector_pair_about_axis(first, second, axis, 60);
    EXPECT_EQ(service.read_vector3(first), (Vector3{223, 13, 300}));
    EXPECT_EQ(service.read_vector3(second), about_axis({1024, 0, 0}, {0, 0, 1024}, 60));
}

// The same vector as first and second: the second pass reads the result of the first.
TEST_F(Rotations, PairWithOneVectorTurnsItTwice) {
    const FarPtr v = service.allocate(6), axis = service.allocate(6);
    service.write_vector3(v, {1024, 0, 0});
    service.write_vector3(axis, {0, 0, 1024});
    service.client().rotate_vector_pair_about_axis(v, v, axis, 90);
    EXPECT_EQ(service.read_vector3(v), (Vector3{-1024, 0, 0}));
}

}  // namespace
}  // namespace lumo3d
