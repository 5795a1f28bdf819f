#include "scene/object_drawer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "raster/polygon_dispatch.hpp"
#include "scene/depth_sort.hpp"
#include "scene/record_array.hpp"
#include "tests/support/frame_diff.hpp"
#include "tests/support/printers.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using client::ModelDescription;
using client::PolygonDescription;
using testing::Frame;
using testing::ServiceMachine;

using Point = std::pair<std::int16_t, std::int16_t>;

constexpr Vector3 away{0, 0, 1024};  // kept: points away from the eye
constexpr Vector3 toward{0, 0, -1024};

// The standard drawer (function 10 mode 0, as function 13 leaves it) through functions 14, 71
// and 22 on interrupt 7Ah. The node lies at view z 100 with the axes of view space; near plane
// at 10, projection scale 100, no depth offset, so a vertex at model z 0 projects to its own x
// and y, and one at model z -95 lies behind the plane (view z 5).
class ObjectDrawer : public ::testing::Test {
protected:
    ObjectDrawer() : environment(service.set_standard_environment()) {
        service.call(14);  // graphics start: the screen bounds and the whole-screen clip window
        service.client().set_projection(100, 0);
        service.client().set_depth_limits(10, 100000);
        polygon = service.allocate(6 + 4 * 16);
        colour = service.allocate(2);
    }

    FarPtr node_with(const ModelDescription& model, std::int32_t z = 100) {
        const FarPtr m = service.records().add_model(model);
        const client::BuiltScene scene = service.records().add_scene(
            client::SceneDescription{.roots = {client::NodeDescription{.local_position = {0, 0, z}, .models = {m}}}});
        service.client().transform_scene_camera(scene.at);
        return scene.roots[0].at;
    }
    Frame draw(const ModelDescription& model, std::int32_t z = 100) {
        service.call(101);
        service.client().draw_node(node_with(model, z));
        return frame();
    }
    // What function 22 fills for the outline, in a cleared frame.
    Frame filled(const std::vector<Point>& outline, std::uint8_t c) {
        service.call(101);
        service.write16(polygon + 4, static_cast<std::uint16_t>(outline.size()));
        for (std::size_t k = 0; k < outline.size(); ++k) {
            service.write16(polygon + static_cast<std::uint32_t>(6 + 4 * k),
                            static_cast<std::uint16_t>(outline[k].first));
            service.write16(polygon + static_cast<std::uint32_t>(8 + 4 * k),
                            static_cast<std::uint16_t>(outline[k].second));
        }
        service.write8(colour, c);
        service.client().fill_flat_polygon(polygon, colour);
        return frame();
    }
    Frame frame() const { return service.read_block(environment.frame_buffer, 64000); }
    std::uint8_t pixel(int x, int y) const {
        return service.read8(environment.frame_buffer + static_cast<std::uint32_t>(y * 320 + x));
    }

    ServiceMachine service;
    client::BuiltEnvironment environment;
    FarPtr polygon, colour;
};

PolygonDescription flat(std::vector<std::int16_t> vertices, std::int8_t c, Vector3 normal = away,
                        Vector3 reference = {0, 0, 0}) {
    return PolygonDescription{
        .colour = c, .vertex_numbers = std::move(vertices), .reference_point = reference, .normal = normal};
}

// A square at view z 100, with the vertices named in `behind` moved to view z 5.
ModelDescription square_with_behind(std::initializer_list<int> behind) {
    std::vector<Vector3> v{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    for (const int k : behind) {
        v[static_cast<std::size_t>(k)].z = -95;
    }
    return ModelDescription{.radius = 200, .vertices = v, .polygons = {flat({0, 1, 2, 3}, 6, away, {50, 50, 0})}};
}

TEST_F(ObjectDrawer, AQuadrilateralCutByTheNearPlaneIsDrawnAsItsClippedOutline) {
    // A crossing lies 90/95 of the way from the end in front, truncated: 94 of 100 units, and
    // is projected with the divisor N + O = 10.
    struct Case {
        const char* what;
        std::initializer_list<int> behind;
        std::vector<Point> outline;
    };
    const Case cases[] = {
        {"nothing behind", {}, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
        {"vertex 0 behind: a pentagon", {0}, {{0, 60}, {60, 0}, {100, 0}, {100, 100}, {0, 100}}},
        {"vertices 0 and 1 behind: a quadrilateral", {0, 1}, {{0, 60}, {1000, 60}, {100, 100}, {0, 100}}},
        {"vertices 0 to 2 behind: a triangle", {0, 1, 2}, {{0, 60}, {940, 1000}, {0, 100}}},
        {"all four behind: nothing", {0, 1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        const Frame expected = filled(c.outline, 6);
        EXPECT_TRUE(testing::frames_match(expected, draw(square_with_behind(c.behind)))) << c.what;
    }
}

TEST_F(ObjectDrawer, AModelWhollyBeyondTheNearPlaneIsProjectedWithoutClipping) {
    // The radius claims more than the vertices reach. With scale 20 and z - r = 11 > 10 the
    // vertex behind the plane is projected as it is, (0, 50 * 20 / 5); with z - r = 10 the
    // polygon is clipped where it crosses the plane, at view y 47, projected to 94.
    service.client().set_projection(20, 0);
    ModelDescription model{.vertices = {{0, 0, 0}, {50, 0, 0}, {0, 50, -95}}, .polygons = {flat({0, 1, 2}, 3)}};
    const Frame unclipped = filled({{0, 0}, {10, 0}, {0, 200}}, 3);
    const Frame clipped = filled({{0, 94}, {0, 0}, {10, 0}, {6, 94}}, 3);
    ASSERT_FALSE(testing::frames_match(unclipped, clipped));
    model.radius = 89;
    EXPECT_TRUE(testing::frames_match(unclipped, draw(model)));
    model.radius = 90;
    EXPECT_TRUE(testing::frames_match(clipped, draw(model)));
}

TEST_F(ObjectDrawer, BackFacesAreDroppedAndEdgeOnOnesKept) {
    const ModelDescription toward_eye{
        .radius = 200, .vertices = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}}, .polygons = {flat({0, 1, 2}, 4, toward)}};
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), draw(toward_eye)));
    // Edge on: the normal (1024, 0, 0) with the reference point at view (0, 0, 100): s = 0.
    const ModelDescription edge_on{
        .radius = 200, .vertices = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}}, .polygons = {flat({0, 1, 2}, 4, {1024, 0, 0})}};
    EXPECT_FALSE(testing::frames_match(testing::blank_frame(), draw(edge_on)));
    // The test looks from the eye at (0, 0, -O): a reference point at view (0, 0, -150) lies
    // behind an eye at the origin, so a normal pointing away from it faces that eye; with
    // O = 200 it lies ahead of the eye and the same normal points away.
    const ModelDescription behind_origin{.radius = 200,
                                         .vertices = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}},
                                         .polygons = {flat({0, 1, 2}, 4, away, {0, 0, -250})}};
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), draw(behind_origin)));
    service.client().set_projection(100, 200);
    EXPECT_FALSE(testing::frames_match(testing::blank_frame(), draw(behind_origin)));
}

TEST_F(ObjectDrawer, AnOrderedModelListsTheKeptPolygonsAndDrawsTheFarthestFirst) {
    // Polygon 0 near (reference z 0) in colour 1; 1 faces the eye; 2 is a line, kept though it
    // faces the eye too; 3 far (reference z 50) in colour 2. The two triangles overlap.
    const ModelDescription model{
        .radius = 200,
        .depth_sort = 1,
        .vertices = {{0, 0, 0}, {60, 0, 0}, {0, 60, 0}, {0, 0, 50}, {90, 0, 50}, {0, 90, 50}},
        .polygons = {flat({0, 1, 2}, 1), flat({0, 1, 2}, 5, toward), flat({0, 1}, 5, toward, {0, 0, 20}),
                     flat({3, 4, 5}, 2, away, {0, 0, 50})}};
    draw(model);
    EXPECT_EQ(pixel(165, 95), 1);  // drawing (10, 10): both triangles, the near one last
    EXPECT_EQ(service.read_words(environment.polygon_index_buffer, 3), (std::vector<std::int16_t>{3, 2, 0}));
    EXPECT_EQ(service.read32(environment.polygon_key_buffer), 150u);
    EXPECT_EQ(service.read32(environment.polygon_key_buffer + 4), 120u);
    EXPECT_EQ(service.read32(environment.polygon_key_buffer + 8), 100u);
}

TEST_F(ObjectDrawer, AModelInArrayOrderDrawsAsItTestsAndLeavesTheOrderingBuffersAlone) {
    const ModelDescription model{.radius = 200,
                                 .vertices = {{0, 0, 0}, {60, 0, 0}, {0, 60, 0}, {0, 0, 50}, {90, 0, 50}, {0, 90, 50}},
                                 .polygons = {flat({0, 1, 2}, 1), flat({3, 4, 5}, 2, away, {0, 0, 50})}};
    service.fill(environment.polygon_key_buffer, 16, 0xEE);
    service.fill(environment.polygon_index_buffer, 8, 0xEE);
    draw(model);
    EXPECT_EQ(pixel(165, 95), 2);  // the far triangle came second
    EXPECT_EQ(service.read_block(environment.polygon_key_buffer, 16), std::vector<std::uint8_t>(16, 0xEE));
    EXPECT_EQ(service.read_block(environment.polygon_index_buffer, 8), std::vector<std::uint8_t>(8, 0xEE));
}

TEST_F(ObjectDrawer, TheDepthRangeDropsWholeModelsAndKeepsItsLimits) {
    const ModelDescription triangle{
        .radius = 40, .vertices = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}}, .polygons = {flat({0, 1, 2}, 4)}};
    service.client().set_depth_limits(10, 200);
    struct Case {
        std::int32_t z;
        bool drawn;
    };
    // z + r against near 10, z - r against far 200 (z is the node's view z, r = 40).
    const Case cases[] = {{-31, false}, {-30, true}, {240, true}, {241, false}};
    for (const Case& c : cases) {
        service.fill(environment.view_vertex_buffer, 36, 0xEE);
        const Frame f = draw(triangle, c.z);
        const bool transformed =
            service.read_block(environment.view_vertex_buffer, 36) != std::vector<std::uint8_t>(36, 0xEE);
        EXPECT_EQ(transformed, c.drawn) << "z " << c.z;
        if (c.z > 100) {
            EXPECT_EQ(!testing::frames_match(testing::blank_frame(), f), c.drawn) << "z " << c.z;
        }
    }
}

TEST_F(ObjectDrawer, AMissingModelDrawsNothingAndTouchesNoBuffer) {
    const client::BuiltScene scene = service.records().add_scene(
        client::SceneDescription{.roots = {client::NodeDescription{
                                     .local_position = {0, 0, 100}, .models = {FarPtr::none()}, .last_model = 0}}});
    service.client().transform_scene_camera(scene.at);
    service.fill(environment.view_vertex_buffer, 36, 0xEE);
    service.client().draw_node(scene.roots[0].at);
    EXPECT_EQ(service.read_block(environment.view_vertex_buffer, 36), std::vector<std::uint8_t>(36, 0xEE));
}

TEST_F(ObjectDrawer, PointsAndLinesAreKeptButNeverDrawn) {
    const ModelDescription model{.radius = 200,
                                 .depth_sort = 1,
                                 .vertices = {{0, 0, 0}, {50, 50, 0}},
                                 .polygons = {flat({0, 1}, 4, toward), flat({1}, 4, toward)}};
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), draw(model)));
    EXPECT_EQ(service.read_words(environment.polygon_index_buffer, 2), (std::vector<std::int16_t>{0, 1}));
}

TEST_F(ObjectDrawer, AnOrderedModelFacingAwayEverywhereDrawsNothing) {
    const ModelDescription model{.radius = 200,
                                 .depth_sort = 1,
                                 .vertices = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}},
                                 .polygons = {flat({0, 1, 2}, 4, toward), flat({2, 1, 0}, 4, toward)}};
    service.fill(environment.polygon_index_buffer, 4, 0xEE);
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), draw(model)));
    EXPECT_EQ(service.read_block(environment.polygon_index_buffer, 4), std::vector<std::uint8_t>(4, 0xEE));
}

TEST_F(ObjectDrawer, TheColourByteReachesTheFillerSignExtended) {
    const ModelDescription triangle{.radius = 200,
                                    .vertices = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}},
                                    .polygons = {flat({0, 1, 2}, static_cast<std::int8_t>(0xF0))}};
    draw(triangle);
    EXPECT_EQ(pixel(165, 95), 0xF0);
}

TEST_F(ObjectDrawer, TheTransformTurnsAndPlacesEveryVertexReferencePointAndNormal) {
    // A node turned a quarter about z, a little short of unit length (rows: x -> 1023/1024 y,
    // y -> -1023/1024 x), at (1000, -2000, 3000).
    const FarPtr m =
        service.records().add_model(ModelDescription{.radius = 100,
                                                     .vertices = {{1, 2, 3}, {-1025, 0, 7}},
                                                     .polygons = {flat({0, 1, 0}, 1, {3, 1024, 0}, {10, 20, 30})}});
    const Matrix3 quarter{{0, 1023, 0, -1023, 0, 0, 0, 0, 1024}};
    const client::BuiltScene scene = service.records().add_scene(client::SceneDescription{
        .roots = {
            client::NodeDescription{.local_position = {1000, -2000, 3000}, .local_rotation = quarter, .models = {m}}}});
    service.client().transform_scene_camera(scene.at);
    service.client().draw_node(scene.roots[0].at);
    // (x, y, z) x M = (-1023 y, 1023 x, 1024 z), then >> 10 floors: -2046 >> 10 is -2 (not -1),
    // -1025 * 1023 >> 10 is -1024 (not -1023).
    EXPECT_EQ(service.read_long_vector3(environment.view_vertex_buffer), (LongVector3{998, -2000, 3003}));
    EXPECT_EQ(service.read_long_vector3(environment.view_vertex_buffer + 12), (LongVector3{1000, -3024, 3007}));
    EXPECT_EQ(service.read_long_vector3(environment.polygon_point_buffer), (LongVector3{980, -1991, 3030}));
    EXPECT_EQ(service.read_vector3(environment.polygon_normal_buffer), (Vector3{-1023, 2, 0}));
}

// The polygons an ordered model keeps, in the order the selection sort gives their depth keys
// and numbers: keys with many ties, as the replays of the sort are tried under both builds
// (groups of equal keys for few polygons, the tournament for more), also in buffers that run
// past the end of their segments.
TEST_F(ObjectDrawer, KeptPolygonsAreOrderedAsTheSelectionSortOrdersThem) {
    struct Case {
        std::size_t polygons;
        std::uint16_t key_offset, index_offset;  // within fresh segments
    };
    const Case cases[] = {{300, 0x0000, 0x0000}, {300, 0xFE00, 0xFF40}, {900, 0xF800, 0xFE00}};
    const FarPtr key_segment = service.allocate(0x10000), index_segment = service.allocate(0x10000);
    service.write_far(environment.record + 4, service.allocate(12 * 900));
    service.write_far(environment.record + 8, service.allocate(6 * 900));
    std::uint32_t seed = 7;
    for (const Case& c : cases) {
        ModelDescription model{.radius = 200, .depth_sort = 1, .vertices = {{0, 0, 0}, {1, 0, 0}}};
        std::vector<std::int32_t> keys;
        for (std::size_t k = 0; k < c.polygons; ++k) {
            seed = seed * 1103515245u + 12345u;
            const auto z = static_cast<std::int16_t>((seed >> 16) % 40);
            // Two vertices: kept whatever its normal, and drawn as nothing.
            model.polygons.push_back(flat({0, 1}, 1, toward, {0, 0, z}));
            keys.push_back(z + 100);
        }
        const FarPtr key_buffer = key_segment + c.key_offset;
        const FarPtr index_buffer = index_segment + c.index_offset;
        service.write_far(environment.record + 36, key_buffer);
        service.write_far(environment.record + 40, index_buffer);
        service.client().set_environment(environment.record);
        service.call(101);
        service.client().draw_node(node_with(model));

        struct Keys {
            std::vector<std::int32_t>& k;
            std::int32_t key(std::int16_t i) const { return k[static_cast<std::size_t>(i)]; }
            void swap(std::int16_t i, std::int16_t j) {
                std::swap(k[static_cast<std::size_t>(i)], k[static_cast<std::size_t>(j)]);
            }
        };
        std::vector<std::int32_t> numbers(c.polygons);
        for (std::size_t k = 0; k < c.polygons; ++k) {
            numbers[k] = static_cast<std::int32_t>(k);
        }
        Keys sorted_keys{keys}, sorted_numbers{numbers};
        selection_sort_by_key(static_cast<std::int16_t>(c.polygons - 1), sorted_keys, sorted_numbers);
        for (std::size_t k = 0; k < c.polygons; ++k) {
            const auto i = static_cast<std::int16_t>(k);
            ASSERT_EQ(static_cast<std::int32_t>(service.read32(array_element(key_buffer, i, 4))), keys[k])
                << c.polygons << " polygons, key " << k;
            ASSERT_EQ(static_cast<std::int16_t>(service.read16(array_element(index_buffer, i, 2))), numbers[k])
                << c.polygons << " polygons, number " << k;
        }
    }
}

// The model's arrays and the drawer's buffers where they run past the end of their segments,
// from odd offsets, so that a word of a vertex, a polygon's reference point or normal, or of an
// entry of the buffers lies across offset FFFFh: they are read and written wrapping within the
// segment, and the picture is the one the same model draws from plain places.
// Four fresh segments for arrays and buffers that reach their ends.
class ObjectDrawerAcrossSegments : public ObjectDrawer {
protected:
    ObjectDrawerAcrossSegments()
        : standard_buffers{environment.view_vertex_buffer, environment.polygon_point_buffer,
                           environment.polygon_normal_buffer},
          segments{service.allocate(0x10000), service.allocate(0x10000), service.allocate(0x10000),
                   service.allocate(0x10000)} {}
    // The frame a node at view z 100 draws with the model already built, in a cleared frame.
    Frame draw_built(FarPtr built) {
        service.call(101);
        const client::BuiltScene scene = service.records().add_scene(client::SceneDescription{
            .roots = {client::NodeDescription{.local_position = {0, 0, 100}, .models = {built}}}});
        service.client().transform_scene_camera(scene.at);
        service.client().draw_node(scene.roots[0].at);
        return frame();
    }
    FarPtr standard_buffers[3];
    FarPtr segments[4];
};

TEST_F(ObjectDrawerAcrossSegments, ArraysAndBuffersAcrossTheSegmentsEndTransformAsAnyOther) {
    // Radius 200 reaches the near plane: each polygon is clipped; radius 50 lies beyond it: each
    // is projected as it is.
    for (const std::int32_t radius : {200, 50}) {
        ModelDescription model{.radius = radius, .depth_sort = 1};
        for (int k = 0; k < 12; ++k) {
            model.vertices.push_back({static_cast<std::int16_t>(7 * k - 40), static_cast<std::int16_t>(k * k - 30), 0});
        }
        for (std::int16_t k = 0; k + 2 < 12; ++k) {
            model.polygons.push_back(flat({k, static_cast<std::int16_t>(k + 1), static_cast<std::int16_t>(k + 2)},
                                          static_cast<std::int8_t>(k + 1), away,
                                          {k, static_cast<std::int16_t>(-k), k}));
        }
        service.write_far(environment.record + 0, standard_buffers[0]);
        service.write_far(environment.record + 4, standard_buffers[1]);
        service.write_far(environment.record + 8, standard_buffers[2]);
        service.client().set_environment(environment.record);
        const Frame plain = draw(model);
        const FarPtr built = service.records().add_model(model);
        // Twelve vertices of 6 bytes from FFE5h: the sixth lies at FFFFh; ten polygons of 35 from
        // FEF9h, the eighth across FFFFh.
        const FarPtr vertices = segments[0] + 0xFFE5, polygons = segments[1] + 0xFEF9;
        service.write_block(vertices, service.read_block(service.read_far(built + 10), 12 * 6));
        service.write_block(polygons, service.read_block(service.read_far(built + 14), 10 * 35));
        service.write_far(built + 10, vertices);
        service.write_far(built + 14, polygons);
        service.write_far(environment.record + 0, segments[2] + 0xFFA1);  // view vertices: 144 bytes
        service.write_far(environment.record + 4, segments[2] + 0x7F93);
        service.write_far(environment.record + 8, segments[3] + 0xFFD9);  // normals: 60 bytes
        service.client().set_environment(environment.record);
        EXPECT_TRUE(testing::frames_match(plain, draw_built(built))) << "radius " << radius;
        EXPECT_EQ(service.read32(segments[2] + 0xFFA1 + 12 * 5 + 8), 100u);  // vertex 5's z
    }
}

// A decagon projected without clipping, its record and the view vertices' buffer ending their
// segments at every place: whichever field or entry lies across offset FFFFh, the picture is the
// one it draws from plain places.
TEST_F(ObjectDrawerAcrossSegments, AnUnclippedPolygonWhoseRecordOrEntriesWrapDrawsAsAnyOther) {
    ModelDescription model{.radius = 50, .polygons = {flat({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 7)}};
    constexpr std::int16_t corners[10][2] = {{40, 0},  {32, 24},   {12, 38},   {-12, 38}, {-32, 24},
                                             {-40, 0}, {-32, -24}, {-12, -38}, {12, -38}, {32, -24}};
    for (const auto& c : corners) {
        model.vertices.push_back({c[0], c[1], 0});
    }
    service.write_far(environment.record + 0, standard_buffers[0]);
    service.client().set_environment(environment.record);
    const Frame plain = draw(model);
    ASSERT_GT(std::count(plain.begin(), plain.end(), 7), 1000);
    const FarPtr built = service.records().add_model(model);
    const std::vector<std::uint8_t> record = service.read_block(service.read_far(built + 14), 35);
    for (std::uint16_t back = 1; back <= 35; ++back) {
        const FarPtr polygons = segments[0] + static_cast<std::uint16_t>(0x10000 - back);
        service.write_block(polygons, record);
        service.write_far(built + 14, polygons);
        // The ten entries of 12 bytes end 1 to 12 bytes before the segment's end, and go on at its start.
        service.write_far(environment.record + 0,
                          segments[2] + static_cast<std::uint16_t>(0x10000 - 12 * 9 - (back % 12 + 1)));
        service.client().set_environment(environment.record);
        EXPECT_TRUE(testing::frames_match(plain, draw_built(built))) << "record " << back << " bytes before FFFFh";
    }
}

TEST_F(ObjectDrawer, APolygonBeyondTenVerticesIsNotDrawn) {
    // Ten vertex numbers, a fan around vertex 0; last_vertex 10 would read an eleventh from the
    // reference point, so such a polygon is left out.
    std::vector<Vector3> vertices{{0, 0, 0}};
    for (int k = 0; k < 10; ++k) {
        vertices.push_back({static_cast<std::int16_t>(10 * k), static_cast<std::int16_t>(100 - k * k), 0});
    }
    PolygonDescription ten = flat({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5, away, {1, 0, 0});
    const ModelDescription model{.radius = 200, .vertices = vertices, .polygons = {ten}};
    EXPECT_FALSE(testing::frames_match(testing::blank_frame(), draw(model)));
    ten.last_vertex = 10;
    const ModelDescription eleven{.radius = 200, .vertices = vertices, .polygons = {ten}};
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), draw(eleven)));
}

TEST_F(ObjectDrawer, TexturedPolygonsGoToATextureFillerAndTransparentOnesKeepTheFrameUnderTexel0) {
    // Handle 1 holds a texture whose even columns are 5 and odd ones 0; function 13 again with it.
    const std::uint16_t handle = service.call_expanded_memory(0x4300, 4).dx;
    for (std::uint8_t physical = 0; physical < 4; ++physical) {
        service.call_expanded_memory(static_cast<std::uint16_t>(0x4400 | physical), physical, handle);
    }
    std::vector<std::uint8_t> texels(0x10000);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        texels[i] = i % 2 == 0 ? 5 : 0;
    }
    service.write_block(environment.texture_window, texels);
    service.write16(environment.record + 54, handle);
    service.client().set_environment(environment.record);
    const FarPtr descriptor = service.allocate(6);
    service.write16(descriptor, 255);

    // A flat square in colour 9 and, drawn after it, a textured one over it: u runs 0 to 64.
    const auto model = [&](std::uint8_t flags) {
        return ModelDescription{
            .radius = 200,
            .vertices = {{0, 0, 0}, {128, 0, 0}, {128, 64, 0}, {0, 64, 0}},
            .polygons = {flat({0, 1, 2, 3}, 9), PolygonDescription{.flags = flags,
                                                                   .vertex_numbers = {0, 1, 2, 3},
                                                                   .texture = descriptor,
                                                                   .texcoords = {{0, 0}, {64, 0}, {64, 0}, {0, 0}},
                                                                   .normal = away}}};
    };
    const auto counts = [&](const Frame& f) {
        std::vector<int> count(256);
        for (int y = 70; y < 95; ++y) {
            for (int x = 165; x < 220; ++x) {
                ++count[f[static_cast<std::size_t>(y * 320 + x)]];
            }
        }
        return std::vector<int>{count[0], count[5], count[9]};
    };
    const std::vector<int> opaque = counts(draw(model(0x08)));
    EXPECT_EQ(opaque[2], 0) << "every pixel is a texel";
    EXPECT_GT(opaque[0], 0);
    EXPECT_GT(opaque[1], 0);
    const std::vector<int> transparent = counts(draw(model(0x0A)));
    EXPECT_EQ(transparent[0], 0) << "texel 0 leaves the flat colour";
    EXPECT_EQ(transparent[1], opaque[1]);
    EXPECT_EQ(transparent[2], opaque[0]);
}

// The client's stack below its pointer, filled before a call and read after it: the dispatch
// routine's frame, with the outline it built, is among what is left there.
class StackLeftovers : public ObjectDrawer {
protected:
    static constexpr std::uint8_t stack_fill = 0xA5;
    static constexpr std::uint16_t stack_bytes = 2048;

    void fill_stack() {
        const pc98::Registers& r = service.registers();
        stack_low = FarPtr::at(r.ss, static_cast<std::uint16_t>(r.sp - stack_bytes));
        service.fill(stack_low, stack_bytes, stack_fill);
    }
    // Where `pattern` lies in the leftovers; -1 when nowhere.
    int find_bytes(const std::vector<std::uint8_t>& pattern) const {
        const std::vector<std::uint8_t> left = service.read_block(stack_low, stack_bytes);
        const auto at = std::search(left.begin(), left.end(), pattern.begin(), pattern.end());
        return at == left.end() ? -1 : static_cast<int>(at - left.begin());
    }
    // Where the outline's points lie, one after the other.
    int find_points(const std::vector<Point>& points) const {
        std::vector<std::uint8_t> pattern;
        for (const Point& q : points) {
            for (const std::int16_t w : {q.first, q.second}) {
                pattern.push_back(static_cast<std::uint8_t>(w));
                pattern.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(w) >> 8));
            }
        }
        return find_bytes(pattern);
    }
    std::uint8_t left_at(int offset) const { return service.read8(stack_low + static_cast<std::uint32_t>(offset)); }

    FarPtr stack_low;
};

TEST_F(StackLeftovers, TheTextureCoordinatesOfACrossingAreInterpolatedInViewSpace) {
    // The square with vertex 0 behind, textured (0, 0), (200, 0), (200, 200), (0, 200). Along
    // the edges into vertex 0 the crossing lies 90/95 of the way from the end in front, so its
    // coordinate is 200 - 18000 / 95 = 11; in screen space it would lie elsewhere.
    const std::uint16_t handle = service.call_expanded_memory(0x4300, 4).dx;
    service.write16(environment.record + 54, handle);
    service.client().set_environment(environment.record);
    const FarPtr descriptor = service.allocate(6);
    service.write16(descriptor, 255);
    ModelDescription model = square_with_behind({0});
    model.polygons[0].flags = 0x08;
    model.polygons[0].texture = descriptor;
    model.polygons[0].texcoords = {{0, 0}, {200, 0}, {200, 200}, {0, 200}};
    fill_stack();
    draw(model);
    EXPECT_GE(find_bytes({0, 11, 11, 0, 200, 0, 200, 200, 0, 200}), 0) << "no TexCoordList (0, 11), (11, 0), ...";
}

// Ten vertices that zigzag across the near plane: even ones in front (view z 100), odd ones
// behind it (view z -80). Each crossing is the midpoint of its edge, projected by N + O = 10.
class ZigzagPolygon : public StackLeftovers {
protected:
    ModelDescription zigzag(bool last_in_front) {
        std::vector<Vector3> v;
        for (std::int16_t k = 0; k < 9; ++k) {
            v.push_back({static_cast<std::int16_t>(20 * k), static_cast<std::int16_t>(k % 2 == 0 ? 0 : 40),
                         static_cast<std::int16_t>(k % 2 == 0 ? 0 : -180)});
        }
        v.push_back({80, -100, static_cast<std::int16_t>(last_in_front ? 0 : -180)});
        return ModelDescription{
            .radius = 300, .vertices = v, .polygons = {flat({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 7, away, {1, 0, 0})}};
    }
};

TEST_F(ZigzagPolygon, FifteenClippedPointsDoNotFitTheOutlineAndNothingIsWrittenPastIt) {
    // The first fourteen points, in the order the edges give them; the fifteenth would be the
    // crossing of edge 8 -> 9, (1200, -500).
    const std::vector<Point> fourteen{{400, -500}, {0, 0},      {100, 200},  {300, 200}, {40, 0},
                                      {500, 200},  {700, 200},  {80, 0},     {900, 200}, {1100, 200},
                                      {120, 0},    {1300, 200}, {1500, 200}, {160, 0}};
    fill_stack();
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), draw(zigzag(false))));
    const int at = find_points(fourteen);
    ASSERT_GE(at, 2) << "the outline is not in the routine's frame";
    // The room after the fourteen points, and the count before them, were never written.
    const int room_after = at + 4 * outline_capacity;
    EXPECT_EQ(dispatch_frame::after_screen_polygon - dispatch_frame::screen_polygon - 6, 4 * outline_capacity);
    for (int i = room_after; i < room_after + 4; ++i) {
        EXPECT_EQ(left_at(i), stack_fill) << "byte " << i - room_after << " past the outline";
    }
    EXPECT_EQ(left_at(at - 2), stack_fill);
    EXPECT_EQ(left_at(at - 1), stack_fill);
}

TEST_F(ZigzagPolygon, FourteenClippedPointsAreDrawn) {
    // With vertex 9 in front, edges 8 -> 9 and 9 -> 0 give vertex 9 and vertex 0 themselves.
    fill_stack();
    EXPECT_FALSE(testing::frames_match(testing::blank_frame(), draw(zigzag(true))));
    const std::vector<Point> fourteen{{0, 0},      {100, 200},  {300, 200}, {40, 0},     {500, 200},
                                      {700, 200},  {80, 0},     {900, 200}, {1100, 200}, {120, 0},
                                      {1300, 200}, {1500, 200}, {160, 0},   {80, -100}};
    const int at = find_points(fourteen);
    ASSERT_GE(at, 2);
    EXPECT_EQ(left_at(at - 2), 14);  // vertex_count
    EXPECT_EQ(left_at(at - 1), 0);
    EXPECT_EQ(left_at(at + 4 * outline_capacity), stack_fill);
}

}  // namespace
}  // namespace lumo3d

namespace lumo3d {
namespace {

TEST(DrawersWithoutEnvironment, LeaveTheVectorTableAndTheirRecordsAlone) {
    // Before function 13 the work buffers and the frame buffer are null: functions 71 (both
    // drawers), 22 and 102 must not reach 0000:0000.
    for (const std::int16_t mode : {std::int16_t{0}, std::int16_t{1}}) {
        testing::ServiceMachine service;
        service.client().set_drawing_mode(mode);
        const FarPtr list = service.allocate(2 + 24);
        service.write16(list, 0x7777);
        service.client().set_outline_list(list);
        const FarPtr model = service.records().add_model(
            ModelDescription{.radius = 10,
                             .depth_sort = 1,
                             .vertices = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}},
                             .polygons = {PolygonDescription{.vertex_numbers = {0, 1, 2}, .normal = away}}});
        const client::BuiltScene scene = service.records().add_scene(client::SceneDescription{
            .roots = {client::NodeDescription{.local_position = {0, 0, 100}, .models = {model}}}});
        service.client().transform_scene_camera(scene.at);
        const FarPtr polygon = service.allocate(6 + 12);
        service.write_words(polygon, std::vector<std::int16_t>{0, 0, 3, 0, 0, 50, 0, 0, 50});
        const FarPtr texture = service.allocate(6);

        const std::vector<std::uint8_t> low_memory = service.read_block(FarPtr::at(0, 0), 0x1000);
        service.client().draw_node(scene.roots[0].at);
        service.client().fill_flat_polygon(polygon, polygon);
        service.client().fill_textured_polygon(texture, polygon, polygon);
        EXPECT_EQ(service.read_block(FarPtr::at(0, 0), 0x1000), low_memory) << "mode " << mode;
        EXPECT_EQ(service.read16(list), 0x7777) << "mode " << mode;
    }
}

}  // namespace
}  // namespace lumo3d
