#include "scene/outline_drawer.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "resident/service_state.hpp"
#include "tests/scene/drawer_recorder.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using client::ModelDescription;
using client::PolygonDescription;
using testing::ServiceMachine;

using Point = std::pair<std::int16_t, std::int16_t>;

struct Entry {
    std::int16_t polygon;
    std::vector<Point> points;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    os << "{polygon " << e.polygon << ":";
    for (const Point& q : e.points) {
        os << " (" << q.first << ", " << q.second << ")";
    }
    return os << "}";
}

constexpr Vector3 away{0, 0, 1024};  // kept: points away from the eye
constexpr Vector3 toward{0, 0, -1024};

// Functions 10 (modes 1 to 4), 36 and 71 through interrupt 7Ah. The node lies at view z 100
// with the axes of view space; near plane at 10, projection scale 100, no depth offset, so a
// vertex at model z 0 projects to its own x and y. The list has room for four entries and a
// canary word after them.
class OutlineDrawer : public ::testing::Test {
protected:
    static constexpr std::uint16_t room = 4;
    static constexpr std::uint16_t canary = 0xC0DE;

    OutlineDrawer() : environment(service.set_standard_environment()) {
        service.client().set_projection(100, 0);
        service.client().set_depth_limits(10, 100000);
        service.client().set_drawing_mode(1);
        list = service.allocate(2 + 24 * room + 2);
        service.write16(list, 0x7777);
        service.write16(list + 2 + 24 * room, canary);
        service.client().set_outline_list(list);
    }

    FarPtr node_with(const ModelDescription& model) {
        const FarPtr m = service.records().add_model(model);
        const client::BuiltScene scene = service.records().add_scene(
            client::SceneDescription{.roots = {client::NodeDescription{.local_position = {0, 0, 100}, .models = {m}}}});
        service.client().transform_scene_camera(scene.at);
        return scene.roots[0].at;
    }
    std::vector<Entry> draw(const ModelDescription& model) {
        service.client().draw_node(node_with(model));
        return entries();
    }
    std::int16_t last_entry() const { return static_cast<std::int16_t>(service.read16(list)); }
    std::vector<Entry> entries() const {
        std::vector<Entry> all;
        for (std::int16_t e = 0; e <= last_entry() && e < room; ++e) {
            const FarPtr at = list + 2u + 24u * static_cast<std::uint16_t>(e);
            Entry entry{static_cast<std::int16_t>(service.read16(at)), {}};
            const auto last_point = static_cast<std::int16_t>(service.read16(at + 2));
            for (std::int16_t j = 0; j <= last_point && j < 5; ++j) {
                entry.points.push_back(
                    {static_cast<std::int16_t>(service.read16(at + 4u + 4u * static_cast<std::uint32_t>(j))),
                     static_cast<std::int16_t>(service.read16(at + 6u + 4u * static_cast<std::uint32_t>(j)))});
            }
            all.push_back(entry);
        }
        return all;
    }
    bool canary_intact() const { return service.read16(list + 2 + 24 * room) == canary; }

    ServiceMachine service;
    client::BuiltEnvironment environment;
    FarPtr list;
};

// A square in front at model z 0 (view z 100), vertex 0 optionally moved to z -95 (view z 5,
// behind the plane at 10).
ModelDescription square(bool vertex0_behind, Vector3 normal = away) {
    return ModelDescription{.radius = 200,
                            .depth_sort = 1,
                            .vertices = {{0, 0, static_cast<std::int16_t>(vertex0_behind ? -95 : 0)},
                                         {100, 0, 0},
                                         {100, 100, 0},
                                         {0, 100, 0}},
                            .polygons = {PolygonDescription{
                                .vertex_numbers = {0, 1, 2, 3}, .reference_point = {50, 50, 0}, .normal = normal}}};
}

TEST_F(OutlineDrawer, ATriangleInFrontGivesItsThreeProjectedVerticesFromVertex0) {
    const ModelDescription triangle{
        .radius = 200,
        .depth_sort = 1,
        .vertices = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}},
        .polygons = {PolygonDescription{.vertex_numbers = {0, 1, 2}, .reference_point = {0, 0, 0}, .normal = away}}};
    EXPECT_EQ(draw(triangle), (std::vector<Entry>{{0, {{0, 0}, {50, 0}, {0, 50}}}}));
}

TEST_F(OutlineDrawer, AQuadrilateralWithVertex0BehindGivesFivePointsStartingWithTheCrossings) {
    // Edge 3 -> 0 crosses at y = 100 + (-100 * -90) / -95 = 6, edge 0 -> 1 at x = 6; both are
    // projected with the divisor N + O = 10.
    EXPECT_EQ(draw(square(true)), (std::vector<Entry>{{0, {{0, 60}, {60, 0}, {100, 0}, {100, 100}, {0, 100}}}}));
}

TEST_F(OutlineDrawer, ModesTwoToFourRecordAsModeOne) {
    const std::vector<Entry> mode1 = draw(square(true));
    for (const std::int16_t mode : {std::int16_t{2}, std::int16_t{3}, std::int16_t{4}}) {
        service.client().set_drawing_mode(mode);
        service.write16(list, 0x7777);
        EXPECT_EQ(draw(square(true)), mode1) << "mode " << mode;
    }
}

TEST_F(OutlineDrawer, EntriesFollowTheFarToNearOrderOfTheVisiblePolygons) {
    // Polygon 0 near (reference z 0), 1 facing the eye, 2 far (reference z 50).
    const ModelDescription model{
        .radius = 200,
        .depth_sort = 1,
        .vertices = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {0, 0, 50}, {50, 0, 50}, {0, 50, 50}},
        .polygons = {PolygonDescription{.vertex_numbers = {0, 1, 2}, .reference_point = {0, 0, 0}, .normal = away},
                     PolygonDescription{.vertex_numbers = {0, 1, 2}, .reference_point = {0, 0, 0}, .normal = toward},
                     PolygonDescription{.vertex_numbers = {3, 4, 5}, .reference_point = {0, 0, 50}, .normal = away}}};
    // At view z 150 the far triangle projects to two thirds of its size: 50 * 100 / 150 = 33.
    EXPECT_EQ(draw(model), (std::vector<Entry>{{2, {{0, 0}, {33, 0}, {0, 33}}}, {0, {{0, 0}, {50, 0}, {0, 50}}}}));
}

TEST_F(OutlineDrawer, WhatIsNotRecorded) {
    // Polygon 0 is recorded each time, so the entries show that nothing else was.
    const PolygonDescription recorded{.vertex_numbers = {0, 1, 2}, .reference_point = {0, 0, 0}, .normal = away};
    const std::vector<Vector3> vertices{{0, 0, 0},    {50, 0, 0},     {0, 50, 0},      {0, 0, -95},
                                        {50, 0, -95}, {0, 50, -95},   {25, 60, 0},     {-25, 60, 0},
                                        {-40, 20, 0}, {40, -30, -95}, {-10, -40, -95}, {90, 90, -95}};
    struct Case {
        const char* what;
        PolygonDescription polygon;
    };
    const Case cases[] = {
        {"wholly behind the near plane", {.vertex_numbers = {3, 4, 5}, .reference_point = {0, 0, 0}, .normal = away}},
        {"facing the eye", {.vertex_numbers = {0, 1, 2}, .reference_point = {0, 0, 0}, .normal = toward}},
        {"a line: kept by the back-face test, but two points", {.vertex_numbers = {0, 1}, .normal = toward}},
        {"a pentagon cut by the plane: six points do not fit an entry",
         {.vertex_numbers = {3, 0, 1, 6, 7}, .reference_point = {0, 0, 0}, .normal = away}},
        {"last_vertex 10: beyond the ten a polygon holds",
         // The eleventh vertex number is read from the reference point's x: vertex 11,
         // behind, so the outline would be v0, v1, v2, a crossing and one more: five points.
         {.vertex_numbers = {0, 1, 2, 9, 10, 9, 10, 9, 10, 9},
          .last_vertex = 10,
          .reference_point = {11, 0, 0},
          .normal = away}},
    };
    for (const Case& c : cases) {
        service.write16(list, 0x7777);
        const ModelDescription model{
            .radius = 200, .depth_sort = 1, .vertices = vertices, .polygons = {recorded, c.polygon}};
        const std::vector<Entry> got = draw(model);
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].polygon, 0) << c.what;
        EXPECT_TRUE(canary_intact()) << c.what;
    }
}

TEST_F(OutlineDrawer, TenVerticesWithinTheLimitAreRecordedWhenTheyClipToFive) {
    // The same polygon as above with last_vertex 9: v0, v1, v2 in front, the rest behind.
    const std::vector<Vector3> vertices{{0, 0, 0},    {50, 0, 0},     {0, 50, 0},     {0, 0, -95},
                                        {50, 0, -95}, {0, 50, -95},   {25, 60, 0},    {-25, 60, 0},
                                        {-40, 20, 0}, {40, -30, -95}, {-10, -40, -95}};
    const ModelDescription model{
        .radius = 200,
        .depth_sort = 1,
        .vertices = vertices,
        .polygons = {PolygonDescription{
            .vertex_numbers = {0, 1, 2, 9, 10, 9, 10, 9, 10, 9}, .reference_point = {11, 0, 0}, .normal = away}}};
    const std::vector<Entry> got = draw(model);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].points.size(), 5u);
}

TEST_F(OutlineDrawer, AModelInArrayOrderEmptiesTheListAndRecordsNothing) {
    ModelDescription model = square(false);
    model.depth_sort = 0;
    service.fill(environment.view_vertex_buffer, 48, 0xEE);
    EXPECT_TRUE(draw(model).empty());
    EXPECT_EQ(last_entry(), -1);
    // The vertices were transformed all the same: vertex 1 at (100, 0, 100).
    EXPECT_EQ(service.read_long_vector3(environment.view_vertex_buffer + 12), (LongVector3{100, 0, 100}));
}

TEST_F(OutlineDrawer, AnObjectOutsideTheDepthRangeLeavesTheListAsItWas) {
    draw(square(false));
    ASSERT_EQ(last_entry(), 0);
    service.client().set_depth_limits(10, 50);  // z - r = 100 - 40 > 50
    ModelDescription narrow = square(false);
    narrow.radius = 40;
    EXPECT_EQ(draw(narrow).size(), 1u);
    EXPECT_EQ(last_entry(), 0);
}

TEST_F(OutlineDrawer, WithoutAListNothingIsRecordedAndNothingWritten) {
    for (const FarPtr none : {FarPtr{}, FarPtr::none()}) {
        service.client().set_outline_list(none);
        EXPECT_EQ(testing::state_far(service, offsetof(ServiceState, outline_list)), none);
        service.fill(environment.view_vertex_buffer, 48, 0xEE);
        const std::vector<std::uint8_t> low_memory = service.read_block(FarPtr::at(0, 0), 0x400);
        service.client().draw_node(node_with(square(false)));
        EXPECT_EQ(service.read_block(environment.view_vertex_buffer, 48), std::vector<std::uint8_t>(48, 0xEE));
        EXPECT_EQ(service.read_block(FarPtr::at(0, 0), 0x400), low_memory);
    }
    EXPECT_EQ(service.read16(list), 0x7777);
}

}  // namespace
}  // namespace lumo3d
