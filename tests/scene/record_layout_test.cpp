// The records the client builders lay out, checked byte by byte against their published
// layouts, so that a wrong offset shared by the builders and the service cannot hide; and the
// service's accessors reading them back.

#include <gtest/gtest.h>

#include "client/trig_tables.hpp"
#include "scene/scene.hpp"
#include "tests/support/bare_platform.hpp"
#include "tests/support/printers.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using testing::ServiceMachine;

class RecordLayout : public ::testing::Test {
protected:
    std::int16_t s16(FarPtr at) const { return static_cast<std::int16_t>(service.read16(at)); }
    std::int32_t s32(FarPtr at) const { return static_cast<std::int32_t>(service.read32(at)); }

    ServiceMachine service;
};

TEST_F(RecordLayout, ModelAndPolygons) {
    const client::PolygonDescription flat{.colour = -3,
                                          .flags = 0x01,
                                          .vertex_numbers = {0, 1, 2, 3, 4, 5},
                                          .reference_point = {7, 8, 9},
                                          .normal = {-1, -2, -3}};
    const client::PolygonDescription textured{.colour = 5,
                                              .flags = 0x0A,
                                              .vertex_numbers = {3, 2, 1, 0},
                                              .texture = FarPtr::at(0x5678, 0x1234),
                                              .texcoords = {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
                                              .reference_point = {10, 11, 12},
                                              .normal = {0, 0, 1024}};
    const FarPtr model = service.records().add_model(
        {.radius = 70000, .depth_sort = 2, .vertices = {{1, 2, 3}, {4, 5, 6}}, .polygons = {flat, textured}});
    EXPECT_EQ(s32(model + 0), 70000);
    EXPECT_EQ(s16(model + 4), 2);
    EXPECT_EQ(s16(model + 6), 1);  // last_vertex
    EXPECT_EQ(s16(model + 8), 1);  // last_polygon
    const FarPtr vertices = service.read_far(model + 10), polygons = service.read_far(model + 14);
    EXPECT_EQ(service.read_words(vertices, 6), (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6}));

    EXPECT_EQ(static_cast<std::int8_t>(service.read8(polygons + 0)), -3);
    EXPECT_EQ(service.read8(polygons + 1), 0x01);
    EXPECT_EQ(service.read8(polygons + 2), 5);
    EXPECT_EQ(service.read_words(polygons + 3, 6), (std::vector<std::int16_t>{0, 1, 2, 3, 4, 5}));  // over the texture
    EXPECT_EQ(service.read_vector3(polygons + 23), (Vector3{7, 8, 9}));
    EXPECT_EQ(service.read_vector3(polygons + 29), (Vector3{-1, -2, -3}));

    const FarPtr second = polygons + 35;
    EXPECT_EQ(service.read8(second + 1), 0x0A);
    EXPECT_EQ(service.read8(second + 2), 3);
    EXPECT_EQ(service.read_words(second + 3, 4), (std::vector<std::int16_t>{3, 2, 1, 0}));
    EXPECT_EQ(service.read_far(second + 11), (FarPtr::at(0x5678, 0x1234)));
    EXPECT_EQ(service.read_block(second + 15, 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(service.read_vector3(second + 23), (Vector3{10, 11, 12}));
}

TEST_F(RecordLayout, SceneAndNodes) {
    const FarPtr m = service.records().add_model({.radius = 1});
    const client::NodeDescription child{.local_position = {1, 2, 3}};
    const client::NodeDescription root{.local_position = {-1, -2, -3},
                                       .local_rotation = Matrix3{{1, 2, 3, 4, 5, 6, 7, 8, 9}},
                                       .centre_offset = {10, 20, 30},
                                       .view_centre_offset = {40, 50, 60},
                                       .draw_gate = FarPtr::at(0, 0),
                                       .depth_sort = 1,
                                       .models = {m, FarPtr::none()},
                                       .model_offsets = {{1, 1, 1}, {2, 2, 2}},
                                       .children = {child, child}};
    const client::BuiltScene scene = service.records().add_scene(
        {.camera_position = {100, 200, 300}, .view_rotation = Matrix3{{9, 8, 7, 6, 5, 4, 3, 2, 1}}, .roots = {root}});
    EXPECT_EQ(service.read_long_vector3(scene.at + 0), (LongVector3{100, 200, 300}));
    EXPECT_EQ(service.read_matrix3(scene.at + 12), (Matrix3{{9, 8, 7, 6, 5, 4, 3, 2, 1}}));
    EXPECT_EQ(service.read_matrix3(scene.at + 30), identity_matrix);
    EXPECT_EQ(s16(scene.at + 48), 0);
    const FarPtr node = service.read_far(scene.at + 50);
    EXPECT_EQ(node, scene.roots[0].at);

    EXPECT_EQ(service.read_long_vector3(node + 4), (LongVector3{-1, -2, -3}));
    EXPECT_EQ(service.read_matrix3(node + 28), (Matrix3{{1, 2, 3, 4, 5, 6, 7, 8, 9}}));
    EXPECT_EQ(service.read_long_vector3(node + 64), (LongVector3{10, 20, 30}));
    EXPECT_EQ(service.read_long_vector3(node + 76), (LongVector3{40, 50, 60}));
    EXPECT_EQ(service.read_far(node + 88), (FarPtr::at(0, 0)));
    EXPECT_EQ(s16(node + 92), 1);
    EXPECT_EQ(s16(node + 94), 1);  // last_model
    EXPECT_EQ(service.read_far(node + 96), m);
    EXPECT_EQ(service.read32(node + 100), 0xFFFFFFFFu);
    EXPECT_EQ(service.read32(node + 104), 0xFFFFFFFFu);
    EXPECT_EQ(service.read_vector3(node + 108), (Vector3{1, 1, 1}));
    EXPECT_EQ(service.read_vector3(node + 114), (Vector3{2, 2, 2}));
    EXPECT_EQ(service.read_vector3(node + 120), Vector3{});
    EXPECT_EQ(s16(node + 126), 1);  // last_child
    EXPECT_EQ(service.read_far(node + 128), scene.roots[0].children[0].at);
    EXPECT_EQ(service.read_far(node + 132), scene.roots[0].children[1].at);
    EXPECT_EQ(s16(scene.roots[0].children[0].at + 126), -1);
    EXPECT_EQ(s16(scene.roots[0].children[0].at + 94), -1);
}

TEST_F(RecordLayout, EnvironmentWithTheStandardTables) {
    const client::BuiltEnvironment e = service.records().add_environment({.vertices = 8, .polygons = 4, .nodes = 2});
    EXPECT_EQ(service.read_far(e.record + 0x00), e.view_vertex_buffer);
    EXPECT_EQ(service.read_far(e.record + 0x0C), e.sine_table);
    EXPECT_EQ(service.read_far(e.record + 0x10), e.cosine_table);
    EXPECT_EQ(service.read_far(e.record + 0x1C), e.node_key_buffer);
    EXPECT_EQ(service.read_far(e.record + 0x20), e.node_list_buffer);
    EXPECT_EQ(service.read_far(e.record + 0x28), e.polygon_index_buffer);
    EXPECT_EQ(service.read_far(e.record + 0x2E), e.frame_buffer);
    EXPECT_EQ(service.read_far(e.record + 0x32), (FarPtr::at(0xC000, 0)));
    const struct {
        std::uint16_t degrees;
        std::int16_t sine, cosine;
    } entries[] = {{0, 0, 1024},  {30, 512, 887},  {45, 724, 724},  {60, 887, 512},
                   {90, 1024, 0}, {180, 0, -1024}, {270, -1024, 0}, {359, -18, 1024}};
    for (const auto& entry : entries) {
        EXPECT_EQ(s16(e.sine_table + 2u * entry.degrees), entry.sine) << entry.degrees;
        EXPECT_EQ(s16(e.cosine_table + 2u * entry.degrees), entry.cosine) << entry.degrees;
    }
}

TEST_F(RecordLayout, BuildersRefuseWhatPassesTheServicesLimits) {
    // A model of 3529 polygons once drew fragments (its array wrapped in its segment) and one of
    // 9565 nothing (the polygon count wrapped too); the builders refuse them, naming the limit.
    const auto model = [](std::size_t polygons, std::size_t vertices) {
        client::ModelDescription m;
        m.vertices.assign(vertices, Vector3{1, 2, 3});
        m.polygons.assign(polygons, client::PolygonDescription{.vertex_numbers = {0, 0, 0}});
        return m;
    };
    struct Case {
        std::size_t polygons, vertices;
        const char* refusal;  // "" = built
    };
    const Case cases[] = {
        {1872, 1, ""},
        {1873, 1,
         "a model has at most 1872 polygons: its polygon array, 35 bytes a polygon, must lie in one 64 KB "
         "segment (1873 here)"},
        {3529, 1, "at most 1872 polygons"},
        {9565, 1, "at most 1872 polygons"},
        {1, 5461, ""},
        {1, 5462,
         "a model has at most 5461 vertices: the view-space vertex buffer, 12 bytes a vertex, must lie in "
         "one 64 KB segment (5462 here)"},
    };
    for (const Case& c : cases) {
        const client::ModelDescription m = model(c.polygons, c.vertices);
        if (c.refusal[0] == 0) {
            EXPECT_NO_THROW(service.records().add_model(m)) << c.polygons << " polygons, " << c.vertices;
            continue;
        }
        try {
            service.records().add_model(m);
            ADD_FAILURE() << c.polygons << " polygons, " << c.vertices << " vertices: built";
        } catch (const std::length_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
        }
    }
    const client::EnvironmentCapacity too_big[] = {
        {.vertices = 5462, .polygons = 1, .nodes = 1},
        {.vertices = 1, .polygons = 5462, .nodes = 1},
        {.vertices = 1, .polygons = 1, .nodes = 16385},
    };
    for (const client::EnvironmentCapacity& capacity : too_big) {
        EXPECT_THROW(service.records().add_environment(capacity), std::length_error)
            << capacity.vertices << ", " << capacity.polygons << ", " << capacity.nodes;
    }
    EXPECT_NO_THROW(service.records().add_environment({.vertices = 5461, .polygons = 5461, .nodes = 16384}));
}

// The service's typed accessors read back what the builders laid out.
TEST(RecordAccessors, ReadWhatTheBuildersLaidOut) {
    testing::BarePlatform bare;
    Platform& p = bare.platform();
    std::uint32_t next = 0;
    client::RecordBuilder records(bare.machine().memory(), [&](std::uint32_t bytes) {
        const FarPtr at = testing::BarePlatform::memory + next;
        next += (bytes + 15) & ~15u;
        return at;
    });
    const client::PolygonDescription textured{.colour = -7,
                                              .flags = 0x0A,
                                              .vertex_numbers = {2, 1, 0},
                                              .texture = FarPtr::at(0x20, 0x10),
                                              .texcoords = {{9, 8}, {7, 6}, {5, 4}},
                                              .reference_point = {1, -2, 3},
                                              .normal = {0, -1024, 0}};
    const FarPtr m = records.add_model({.radius = -5,
                                        .depth_sort = 1,
                                        .vertices = {{1, 2, 3}, {-4, -5, -6}},
                                        .polygons = {client::PolygonDescription{}, textured}});
    const Model model{m};
    EXPECT_EQ(model.radius(p), -5);
    EXPECT_EQ(model.depth_sort(p), 1);
    EXPECT_EQ(model.last_vertex(p), 1);
    EXPECT_EQ(model.last_polygon(p), 1);
    EXPECT_EQ(model.vertex(p, 1), (Vector3{-4, -5, -6}));
    const Polygon polygon = model.polygon(p, 1);
    EXPECT_EQ(polygon.at, model.polygons(p) + 35);
    EXPECT_EQ(polygon.colour(p), -7);
    EXPECT_EQ(polygon.flags(p), 0x0A);
    EXPECT_EQ(polygon.last_vertex(p), 2);
    EXPECT_EQ(polygon.vertex_number(p, 0), 2);
    EXPECT_EQ(polygon.vertex_number(p, 2), 0);
    EXPECT_EQ(polygon.texture(p), (FarPtr::at(0x20, 0x10)));
    EXPECT_EQ(polygon.texcoord_u(p, 1), 7);
    EXPECT_EQ(polygon.texcoord_v(p, 2), 4);
    EXPECT_EQ(polygon.reference_point(p), (Vector3{1, -2, 3}));
    EXPECT_EQ(polygon.normal(p), (Vector3{0, -1024, 0}));
    EXPECT_EQ(model.polygon(p, 0).last_vertex(p), -1);

    const client::BuiltScene scene =
        records.add_scene({.camera_position = {1, 2, 3},
                           .roots = {client::NodeDescription{.view_centre_offset = {4, 5, 6},
                                                             .draw_gate = FarPtr::at(2, 1),
                                                             .depth_sort = 3,
                                                             .models = {m},
                                                             .model_offsets = {{7, 8, 9}},
                                                             .children = {client::NodeDescription{}}}}});
    const Scene s{scene.at};
    EXPECT_EQ(s.camera_position(p), (LongVector3{1, 2, 3}));
    EXPECT_EQ(s.last_root(p), 0);
    const SceneNode root = s.root(p, 0);
    EXPECT_EQ(root.at, scene.roots[0].at);
    EXPECT_EQ(root.view_centre_offset(p), (LongVector3{4, 5, 6}));
    EXPECT_EQ(root.draw_gate(p), (FarPtr::at(2, 1)));
    EXPECT_EQ(root.depth_sort(p), 3);
    EXPECT_EQ(root.last_model(p), 0);
    EXPECT_EQ(root.model(p, 0).at, m);
    EXPECT_TRUE(root.model(p, 1).is_none());
    EXPECT_EQ(root.model_offset(p, 0), (Vector3{7, 8, 9}));
    EXPECT_EQ(root.last_child(p), 0);
    EXPECT_EQ(root.child(p, 0).at, scene.roots[0].children[0].at);
}

}  // namespace
}  // namespace lumo3d
