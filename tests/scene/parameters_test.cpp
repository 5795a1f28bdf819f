#include <gtest/gtest.h>

#include "pc98/machine_fault.hpp"
#include "tests/scene/drawer_recorder.hpp"

namespace lumo3d {
namespace {

using testing::ServiceMachine;
using testing::state_far;

// Functions 7 to 12 and 35 through interrupt 7Ah, and what function 13 puts back.
class RenderingParameters : public ::testing::Test {
protected:
    std::int32_t state32(std::size_t offset) const {
        return static_cast<std::int32_t>(service.read32(service.state_address() + static_cast<std::uint32_t>(offset)));
    }
    std::int16_t state16(std::size_t offset) const {
        return static_cast<std::int16_t>(service.read16(service.state_address() + static_cast<std::uint32_t>(offset)));
    }
    FarPtr polygon_filler() const { return state_far(service, offsetof(ServiceState, polygon_filler)); }
    FarPtr object_drawer() const { return state_far(service, offsetof(ServiceState, object_drawer)); }

    ServiceMachine service;
    // The selections at installation: the flat filler and the standard drawer.
    const FarPtr fill_flat_polygon = polygon_filler();
    const FarPtr draw_object = object_drawer();
};

struct DepthLimitsCase {
    std::int16_t near_in;
    std::int32_t far_in;
    std::int32_t near_out;
    std::int32_t far_out;
};

TEST_F(RenderingParameters, DepthLimitsCorrectANegativeNearAndAFarBelowIt) {
    EXPECT_EQ(state32(offsetof(ServiceState, near_distance)), 0);
    EXPECT_EQ(state32(offsetof(ServiceState, far_distance)), 100000);
    const DepthLimitsCase cases[] = {
        {-5, 10, 0, 10},
        {100, 50, 100, 101},
        {100, 100, 100, 100},
        {32767, 0, 32767, 32768},
        {-32768, -1, 0, 1},
        {0, 100000, 0, 100000},
        {20, 2000000000, 20, 2000000000},
    };
    for (const DepthLimitsCase& c : cases) {
        service.client().set_depth_limits(c.near_in, c.far_in);
        EXPECT_EQ(state32(offsetof(ServiceState, near_distance)), c.near_out) << c.near_in << ", " << c.far_in;
        EXPECT_EQ(state32(offsetof(ServiceState, far_distance)), c.far_out) << c.near_in << ", " << c.far_in;
    }
}

// A 16-bit value at +0 and a 32-bit value at +2, not a far pointer.
TEST_F(RenderingParameters, DepthLimitsBlockHoldsAWordAndADoubleword) {
    const std::uint16_t words[] = {7, 0x86A1, 0x0001};  // 7 and 100001
    service.call_with_words(9, words);
    EXPECT_EQ(state32(offsetof(ServiceState, near_distance)), 7);
    EXPECT_EQ(state32(offsetof(ServiceState, far_distance)), 100001);
}

TEST_F(RenderingParameters, DrawingModesOneToFourSelectTheOutlineDrawer) {
    service.client().set_drawing_mode(1);
    const FarPtr outlines = object_drawer();
    EXPECT_NE(outlines, draw_object);
    const struct {
        std::int16_t mode;
        bool outline;
    } cases[] = {{1, true},  {2, true},   {3, true},       {4, true},     {0, false},
                 {5, false}, {-1, false}, {-32768, false}, {32767, false}};
    for (const auto& c : cases) {
        service.client().set_drawing_mode(c.mode);
        EXPECT_EQ(object_drawer(), c.outline ? outlines : draw_object) << "mode " << c.mode;
        EXPECT_EQ(state16(offsetof(ServiceState, drawing_mode)), c.mode);
    }
}

TEST_F(RenderingParameters, PolygonFillerSelectorIsComparedAs32Bits) {
    service.client().set_polygon_filler(1);
    const FarPtr outline_filler = polygon_filler();
    EXPECT_NE(outline_filler, fill_flat_polygon);
    service.client().set_polygon_filler(0);
    EXPECT_EQ(polygon_filler(), fill_flat_polygon);
    // Anything else is a client routine's far address, kept as it is: 0001:0000 is not 1.
    for (const std::uint32_t selector : {0x00010000u, 0x30000000u, 0xFFFFFFFFu, 2u}) {
        service.client().set_polygon_filler(selector);
        EXPECT_EQ(polygon_filler(), FarPtr::from_u32(selector));
    }
}

// Nothing tests a client routine's address: calling one with nothing behind it is a fault of
// the machine that names the address.
TEST_F(RenderingParameters, ClientFillerWithoutARoutineIsAMachineFault) {
    service.client().set_polygon_filler(0x30001234u);
    try {
        service.machine().call_far(polygon_filler());
        FAIL() << "the call reached nothing and came back";
    } catch (const pc98::MachineFault& fault) {
        EXPECT_STREQ(fault.what(), "call to 3000:1234, where there is no routine");
    }
}

TEST_F(RenderingParameters, EnvironmentPutsBackTheFlatFillerAndTheStandardDrawer) {
    service.client().set_polygon_filler(0x30001234u);
    service.client().set_drawing_mode(3);
    service.set_standard_environment();
    EXPECT_EQ(polygon_filler(), fill_flat_polygon);
    EXPECT_EQ(object_drawer(), draw_object);
    EXPECT_EQ(state16(offsetof(ServiceState, drawing_mode)), 0);
}

TEST_F(RenderingParameters, ReferenceDirectionIsCopied) {
    EXPECT_EQ(service.read_vector3(service.state_address() + offsetof(ServiceState, reference_direction)),
              (Vector3{0, 0, 1024}));
    const FarPtr v = service.allocate(6);
    service.write_vector3(v, {-3, 700, 32767});
    service.client().set_reference_direction(v);
    service.write_vector3(v, {1, 1, 1});
    EXPECT_EQ(service.read_vector3(service.state_address() + offsetof(ServiceState, reference_direction)),
              (Vector3{-3, 700, 32767}));
}

TEST_F(RenderingParameters, ProjectionIsStoredWithoutACheck) {
    service.client().set_projection(-256, -32768);
    EXPECT_EQ(state16(offsetof(ServiceState, projection_scale)), -256);
    EXPECT_EQ(state16(offsetof(ServiceState, depth_offset)), -32768);
}

// Functions 11 and 12 turn the unit axes as function 2 turns a vector.
class DirectionsFromAngles : public RenderingParameters {
protected:
    DirectionsFromAngles() { service.set_standard_environment(); }

    Vector3 direction(client::Angles angles) {
        const FarPtr result = service.allocate(6);
        service.client().make_direction(result, angles);
        return service.read_vector3(result);
    }
    Matrix3 rotation(client::Angles angles) {
        const FarPtr result = service.allocate(18);
        service.client().make_rotation_matrix(result, angles);
        return service.read_matrix3(result);
    }
    Vector3 rotated(const Vector3& v, client::Angles angles) {
        const FarPtr source = service.allocate(6), destination = service.allocate(6);
        service.write_vector3(source, v);
        service.client().rotate_vector_euler(source, destination, angles);
        return service.read_vector3(destination);
    }
};

TEST_F(DirectionsFromAngles, ZeroAnglesGiveTheZAxisAndTheIdentity) {
    EXPECT_EQ(direction({0, 0, 0}), (Vector3{0, 0, 1024}));
    EXPECT_EQ(rotation({0, 0, 0}), identity_matrix);
}

TEST_F(DirectionsFromAngles, AxesTurnAsByFunction2) {
    EXPECT_EQ(direction({90, 0, 0}), (Vector3{0, 1024, 0}));
    EXPECT_EQ(direction({0, 90, 0}), (Vector3{-1024, 0, 0}));
    EXPECT_EQ(rotation({0, 0, 90}), (Matrix3{{0, -1024, 0, 1024, 0, 0, 0, 0, 1024}}));
    for (const client::Angles angles : {client::Angles{30, 45, 60}, client::Angles{-17, 200, 359}}) {
        EXPECT_EQ(direction(angles), rotated({0, 0, 1024}, angles));
        const Matrix3 m = rotation(angles);
        const Vector3 x = rotated({1024, 0, 0}, angles), y = rotated({0, 1024, 0}, angles),
                      z = rotated({0, 0, 1024}, angles);
        EXPECT_EQ(m, (Matrix3{{x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z}}));
    }
}

}  // namespace
}  // namespace lumo3d
