#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pc98/machine_fault.hpp"
#include "scene/depth_sort.hpp"
#include "scene/record_array.hpp"
#include "scene/scene.hpp"
#include "scene/scene_node.hpp"
#include "tests/scene/drawer_recorder.hpp"

namespace lumo3d {
namespace {

using client::ModelDescription;
using client::NodeDescription;
using client::SceneDescription;
using testing::DrawerCall;
using testing::DrawerRecorder;
using testing::ServiceMachine;
using testing::state_far;

constexpr FarPtr none = FarPtr::none();

// Functions 0, 70 and 71 through interrupt 7Ah, with what reaches the object drawer recorded.
class SceneRendering : public ::testing::Test {
protected:
    SceneRendering() : environment(service.set_standard_environment()), drawer(service) {}

    FarPtr model(std::int32_t radius) {
        return service.records().add_model(ModelDescription{
            .radius = radius,
            .vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}},
            .polygons = {client::PolygonDescription{.vertex_numbers = {0, 1, 2}, .normal = {0, 0, 1024}}}});
    }
    // A node with one model of radius `radius`, at `z` from its parent.
    NodeDescription node_at(LongVector3 position, FarPtr m, std::int16_t depth_sort = 0) {
        return NodeDescription{.local_position = position, .depth_sort = depth_sort, .models = {m}};
    }
    client::BuiltScene transformed(const SceneDescription& description) {
        const client::BuiltScene scene = service.records().add_scene(description);
        service.client().transform_scene_camera(scene.at);
        return scene;
    }

    std::int16_t last_visible_node() const {
        return static_cast<std::int16_t>(
            service.read16(service.state_address() + offsetof(ServiceState, last_visible_node)));
    }
    std::vector<std::int32_t> node_keys() const {
        std::vector<std::int32_t> keys;
        for (std::int16_t i = 0; i <= last_visible_node(); ++i) {
            keys.push_back(static_cast<std::int32_t>(
                service.read32(environment.node_key_buffer + 4u * static_cast<std::uint32_t>(i))));
        }
        return keys;
    }
    std::vector<FarPtr> node_list() const {
        std::vector<FarPtr> nodes;
        for (std::int16_t i = 0; i <= last_visible_node(); ++i) {
            nodes.push_back(service.read_far(environment.node_list_buffer + 4u * static_cast<std::uint32_t>(i)));
        }
        return nodes;
    }
    FarPtr current_node() const { return state_far(service, offsetof(ServiceState, current_node)); }
    FarPtr current_model() const { return state_far(service, offsetof(ServiceState, current_model)); }
    DrawerCall call_for(FarPtr node, FarPtr m) const {
        return DrawerCall{node, m, service.read_far(m + 10), service.read_far(m + 14)};
    }

    ServiceMachine service;
    client::BuiltEnvironment environment;
    DrawerRecorder drawer;
};

// Roots and children listed depth first, keyed by their distance, ordered far to near because
// the last root has depth_sort 1, and drawn in that order with their own placement.
TEST_F(SceneRendering, ListsKeysOrdersAndDrawsAFewLevels) {
    const FarPtr ma = model(10), mb = model(10), mc = model(10), md = model(50);
    NodeDescription hidden{.local_position = {0, 0, -1000}, .children = {node_at({0, 0, 1500}, mc)}};
    NodeDescription first = node_at({0, 0, 500}, ma);
    first.children = {node_at({0, 0, 100}, mb), hidden};
    const client::BuiltScene scene = transformed({.roots = {first, node_at({300, 400, 0}, md, 1)}});
    const FarPtr r0 = scene.roots[0].at, c00 = scene.roots[0].children[0].at,
                 g010 = scene.roots[0].children[1].children[0].at, r1 = scene.roots[1].at;

    service.client().render_scene(scene.at);
    // Walk order r0 (500), c00 (600), g010 (1000), r1 (500); the node without a model is skipped
    // but its child is visited.
    EXPECT_EQ(last_visible_node(), 3);
    EXPECT_EQ(node_keys(), (std::vector<std::int32_t>{1000, 600, 500, 500}));
    EXPECT_EQ(node_list(), (std::vector<FarPtr>{g010, c00, r0, r1}));
    EXPECT_EQ(drawer.calls(),
              (std::vector<DrawerCall>{call_for(g010, mc), call_for(c00, mb), call_for(r0, ma), call_for(r1, md)}));
    EXPECT_EQ(current_node(), r1);
}

// Keys (500, 500, 700): the selection sort swaps the first and the last, so the two equal keys
// come out in the opposite order (a stable sort would keep r0 before r1).
TEST_F(SceneRendering, EqualKeysFollowTheSelectionSortsSwaps) {
    const FarPtr m = model(10);
    const client::BuiltScene scene =
        transformed({.roots = {node_at({0, 0, 500}, m), node_at({0, 300, 400}, m), node_at({0, 0, 700}, m, 1)}});
    service.client().render_scene(scene.at);
    EXPECT_EQ(node_keys(), (std::vector<std::int32_t>{700, 500, 500}));
    EXPECT_EQ(node_list(), (std::vector<FarPtr>{scene.roots[2].at, scene.roots[1].at, scene.roots[0].at}));
    EXPECT_EQ(drawer.nodes(), node_list());
}

// Only the last root's depth_sort counts, and only the value 1.
TEST_F(SceneRendering, TheLastRootsDepthSortOfOneOrdersTheScene) {
    const struct {
        std::int16_t first, last;
        bool ordered;
    } cases[] = {{1, 0, false}, {0, 2, false}, {0, 1, true}, {1, 1, true}, {0, -1, false}, {5, 5, false}};
    const FarPtr m = model(10);
    for (const auto& c : cases) {
        const client::BuiltScene scene =
            transformed({.roots = {node_at({0, 0, 100}, m, c.first), node_at({0, 0, 300}, m, c.last)}});
        drawer.clear();
        service.client().render_scene(scene.at);
        const std::vector<FarPtr> walk{scene.roots[0].at, scene.roots[1].at};
        const std::vector<FarPtr> far_first{scene.roots[1].at, scene.roots[0].at};
        EXPECT_EQ(drawer.nodes(), c.ordered ? far_first : walk) << c.first << ", " << c.last;
    }
}

// The last root decides even when it is culled itself.
TEST_F(SceneRendering, CulledLastRootStillOrdersTheScene) {
    const FarPtr m = model(10);
    NodeDescription culled = node_at({0, 0, 500000}, m, 1);
    culled.children = {node_at({0, 0, -499700}, m)};  // at z 300, listed
    const client::BuiltScene scene = transformed({.roots = {node_at({0, 0, 100}, m), culled}});
    service.client().render_scene(scene.at);
    EXPECT_EQ(node_list(), (std::vector<FarPtr>{scene.roots[1].children[0].at, scene.roots[0].at}));
}

struct CullCase {
    bool root;  // else a child of a root without a model
    std::int32_t z, r;
    bool listed;
};

// near 100, far 1000: a root's far test is z - r, a child's z + r.
TEST_F(SceneRendering, RootsAndChildrenMeetTheFarLimitWithDifferentSides) {
    service.client().set_depth_limits(100, 1000);
    const CullCase cases[] = {
        {true, 90, 10, true},  {true, 89, 10, false},  {true, 1010, 10, true},    {true, 1011, 10, false},
        {true, 995, 10, true}, {false, 990, 10, true}, {false, 991, 10, false},   {false, 995, 10, false},
        {false, 90, 10, true}, {false, 89, 10, false}, {true, -5000, 5200, true}, {false, 500, -600, false},
    };
    for (const CullCase& c : cases) {
        const FarPtr m = model(c.r);
        const NodeDescription n = node_at({0, 0, c.z}, m);
        const client::BuiltScene scene = transformed({.roots = {c.root ? n : NodeDescription{.children = {n}}}});
        service.client().render_scene(scene.at);
        EXPECT_EQ(last_visible_node(), c.listed ? 0 : -1)
            << (c.root ? "root" : "child") << " at z " << c.z << " with radius " << c.r;
    }
}

// The key measures from the eye, (0, 0, -depth_offset), to the centre; culling looks at z alone.
TEST_F(SceneRendering, KeysMeasureFromTheEyeToTheCentre) {
    service.client().set_projection(256, 100);
    service.client().set_depth_limits(300, 100000);
    const FarPtr m = model(10);
    NodeDescription centred = node_at({0, 0, 300}, m);
    centred.view_centre_offset = {0, 0, 100};  // kept by function 50
    NodeDescription shallow = node_at({0, 0, 280}, m);
    shallow.view_centre_offset = {0, 0, 1000};  // z + r below near: dropped whatever the centre
    const client::BuiltScene scene =
        transformed({.roots = {centred, shallow, node_at({30000, 40000, 400}, m), node_at({-3, 4, 400}, m)}});
    service.client().render_scene(scene.at);
    EXPECT_EQ(node_list(), (std::vector<FarPtr>{scene.roots[0].at, scene.roots[2].at, scene.roots[3].at}));
    EXPECT_EQ(node_keys(), (std::vector<std::int32_t>{500, 50000, 500}));
}

TEST_F(SceneRendering, GatedNodeIsListedAndOrderedButNotDrawn) {
    const FarPtr m = model(10);
    NodeDescription gated = node_at({0, 0, 900}, m);
    gated.draw_gate = FarPtr::at(0, 0);
    const client::BuiltScene scene =
        transformed({.roots = {node_at({0, 0, 200}, m), gated, node_at({0, 0, 500}, m, 1)}});
    service.client().render_scene(scene.at);
    EXPECT_EQ(node_list(), (std::vector<FarPtr>{scene.roots[1].at, scene.roots[2].at, scene.roots[0].at}));
    EXPECT_EQ(drawer.nodes(), (std::vector<FarPtr>{scene.roots[2].at, scene.roots[0].at}));
}

TEST_F(SceneRendering, NodeWithoutModelsToDrawIsStillListed) {
    const FarPtr m = model(10);
    NodeDescription listed_only = node_at({0, 0, 200}, m);
    listed_only.last_model = -1;
    NodeDescription invisible{.local_position = {0, 0, 100}, .models = {none}, .children = {node_at({0, 0, 50}, m)}};
    const client::BuiltScene scene = transformed({.roots = {listed_only, invisible}});
    service.client().render_scene(scene.at);
    EXPECT_EQ(node_list(), (std::vector<FarPtr>{scene.roots[0].at, scene.roots[1].children[0].at}));
    EXPECT_EQ(drawer.nodes(), (std::vector<FarPtr>{scene.roots[1].children[0].at}));
}

TEST_F(SceneRendering, AllCulledListsAndDrawsNothing) {
    const std::uint32_t canary = 0x5A5A5A5A;
    service.write32(environment.node_key_buffer, canary);
    service.write32(environment.node_list_buffer, canary);
    const FarPtr m = model(10);
    const client::BuiltScene scene = transformed({.roots = {node_at({0, 0, -100}, m), node_at({0, 0, 200000}, m)}});
    service.client().render_scene(scene.at);
    EXPECT_EQ(last_visible_node(), -1);
    EXPECT_TRUE(drawer.calls().empty());
    EXPECT_EQ(service.read32(environment.node_key_buffer), canary);
    EXPECT_EQ(service.read32(environment.node_list_buffer), canary);

    const client::BuiltScene empty = service.records().add_scene({});
    service.client().render_scene(empty.at);
    EXPECT_EQ(last_visible_node(), -1);
    EXPECT_TRUE(drawer.calls().empty());
}

// Function 70 draws with the node that function 0 left current: the last node drawn, or the
// last root when nothing was drawn.
TEST_F(SceneRendering, DrawModelUsesTheNodeLeftCurrent) {
    const FarPtr m = model(10), other = model(20);
    const client::BuiltScene scene = transformed({.roots = {node_at({0, 0, 100}, m), node_at({0, 0, 900}, m, 1)}});
    service.client().render_scene(scene.at);
    EXPECT_EQ(drawer.nodes(), (std::vector<FarPtr>{scene.roots[1].at, scene.roots[0].at}));
    drawer.clear();
    service.client().draw_model(other);
    EXPECT_EQ(drawer.calls(), (std::vector<DrawerCall>{call_for(scene.roots[0].at, other)}));
    EXPECT_EQ(current_model(), other);

    const client::BuiltScene culled = transformed({.roots = {node_at({0, 0, -900}, m), node_at({0, 0, -100}, m)}});
    service.client().render_scene(culled.at);
    drawer.clear();
    service.client().draw_model(other);
    EXPECT_EQ(drawer.calls(), (std::vector<DrawerCall>{call_for(culled.roots[1].at, other)}));
}

// The standard drawer of this build returns at once: a whole render goes through the hook.
TEST(SceneRenderingWithTheStandardDrawer, RendersThroughTheHook) {
    ServiceMachine service;
    const client::BuiltEnvironment environment = service.set_standard_environment();
    const FarPtr m = service.records().add_model({.radius = 10, .vertices = {{0, 0, 0}}});
    const client::BuiltScene scene =
        service.records().add_scene({.roots = {NodeDescription{.local_position = {0, 0, 100}, .models = {m}}}});
    service.client().transform_scene_camera(scene.at);
    service.client().render_scene(scene.at);
    EXPECT_EQ(service.read_far(environment.node_list_buffer), scene.roots[0].at);
    EXPECT_EQ(state_far(service, offsetof(ServiceState, current_model)), m);
}

TEST_F(SceneRendering, CycleInTheSceneRunsTheCallersStackOut) {
    const FarPtr m = model(10);
    NodeDescription looped = node_at({0, 0, 10}, m);
    looped.children = {NodeDescription{}};
    const client::BuiltScene scene = transformed({.roots = {NodeDescription{.children = {looped}}}});
    const FarPtr node = scene.roots[0].children[0].at;
    service.write_far(node + scene_node_field::children, node);
    try {
        service.client().render_scene(scene.at);
        FAIL() << "the walk came back";
    } catch (const pc98::MachineFault& fault) {
        EXPECT_NE(std::string(fault.what()).find("the node tree is too deep or has a cycle"), std::string::npos)
            << fault.what();
    }
}

// A scene of thousands of roots, each one of ten nodes with ties among their distances, listed
// into node buffers that run past the end of their segments: ordered as the selection sort
// orders them, by either build within its budget (LUMO3D.COM once walked such arrays a
// step at a time, running out of its instructions where the native resident passed at once).
TEST_F(SceneRendering, ThousandsOfNodesInBuffersThatWrapAreOrderedAsTheSelectionSortDoes) {
    service.client().set_depth_limits(-30000, 1000000);
    const FarPtr m = model(1);
    // Distances 500, 500, 700, 700, 200, 100, 1000, 500, 300, 700; none drawn (draw_gate 0).
    const LongVector3 places[] = {{0, 0, 500}, {300, 400, 0}, {0, 0, 700},  {0, 700, 0}, {0, 0, 200},
                                  {100, 0, 0}, {0, 0, 1000},  {0, -500, 0}, {0, 0, 300}, {-700, 0, 0}};
    SceneDescription few;
    for (const LongVector3& at : places) {
        few.roots.push_back(
            NodeDescription{.local_position = at, .draw_gate = FarPtr{}, .depth_sort = 1, .models = {m}});
    }
    const client::BuiltScene built = transformed(few);
    constexpr std::int16_t roots = 4000;
    const FarPtr scene = service.allocate(scene_field::roots + 4u * roots);
    service.write_matrix3(scene + scene_field::view_rotation, identity_matrix);
    service.write16(scene + scene_field::last_root, roots - 1);
    std::vector<FarPtr> listed;
    for (std::int16_t i = 0; i < roots; ++i) {
        listed.push_back(built.roots[static_cast<std::size_t>((i * 7 + i / 10) % 10)].at);
        service.write_far(array_element(scene + scene_field::roots, i, 4), listed.back());
    }
    const FarPtr keys = service.allocate(0x10000) + 0xD000, nodes = service.allocate(0x10000) + 0xF000;
    service.write_far(environment.record + 28, keys);
    service.write_far(environment.record + 32, nodes);
    service.client().set_environment(environment.record);
    service.client().render_scene(scene);

    struct Listed {
        std::vector<std::int32_t> keys;
        std::vector<FarPtr> nodes;
    } expected;
    for (const FarPtr node : listed) {
        const LongVector3 at = places[std::find_if(built.roots.begin(), built.roots.end(),
                                                   [node](const client::BuiltNode& b) { return b.at == node; }) -
                                      built.roots.begin()];
        expected.keys.push_back(static_cast<std::int32_t>(
            std::lround(std::sqrt(double(at.x) * at.x + double(at.y) * at.y + double(at.z) * at.z))));
        expected.nodes.push_back(node);
    }
    struct Keys {
        Listed& l;
        std::int32_t key(std::int16_t i) const { return l.keys[static_cast<std::size_t>(i)]; }
        void swap(std::int16_t i, std::int16_t j) {
            std::swap(l.keys[static_cast<std::size_t>(i)], l.keys[static_cast<std::size_t>(j)]);
        }
    } key_order{expected};
    struct Nodes {
        Listed& l;
        void swap(std::int16_t i, std::int16_t j) {
            std::swap(l.nodes[static_cast<std::size_t>(i)], l.nodes[static_cast<std::size_t>(j)]);
        }
    } node_order{expected};
    selection_sort_by_key(roots - 1, key_order, node_order);
    ASSERT_EQ(last_visible_node(), roots - 1);
    for (std::int16_t i = 0; i < roots; ++i) {
        ASSERT_EQ(static_cast<std::int32_t>(service.read32(array_element(keys, i, 4))),
                  expected.keys[static_cast<std::size_t>(i)])
            << i;
        ASSERT_EQ(service.read_far(array_element(nodes, i, 4)), expected.nodes[static_cast<std::size_t>(i)]) << i;
    }
}

// Function 71: a node's models one by one, with the node current.
class DrawNode : public SceneRendering {
protected:
    client::BuiltNode node(NodeDescription description, const Matrix3& view_rotation = identity_matrix) {
        const client::BuiltNode built = service.records().add_node(description);
        service.write_matrix3(built.at + scene_node_field::view_rotation, view_rotation);
        return built;
    }
};

TEST_F(DrawNode, DrawsTheModelsInListOrder) {
    const FarPtr a = model(1), b = model(2);
    const client::BuiltNode n = node({.models = {a, none, b}});
    service.client().draw_node(n.at);
    // The absent model is made current as it is; the tables keep the previous model's.
    EXPECT_EQ(drawer.calls(),
              (std::vector<DrawerCall>{call_for(n.at, a),
                                       DrawerCall{n.at, none, service.read_far(a + 10), service.read_far(a + 14)},
                                       call_for(n.at, b)}));
    EXPECT_EQ(current_node(), n.at);
}

struct ModelOrderCase {
    std::int16_t depth_sort;
    std::vector<Vector3> offsets;
    Matrix3 view_rotation;
    std::vector<int> drawn;  // model numbers in drawing order
};

// With depth_sort not 0, the longest offset turned into view axes first; the selection sort
// reverses equal keys (2, 2, 3) to (3, 2, 2) with (c, b, a); the turn floors, so (-1, 0, 0) at
// half scale keeps length 1 while (1, 0, 0) becomes 0.
TEST_F(DrawNode, OrdersTheModelsByTheirTurnedOffsets) {
    const Matrix3 half{{512, 0, 0, 0, 512, 0, 0, 0, 512}};
    const Matrix3 z90{{0, -1024, 0, 1024, 0, 0, 0, 0, 1024}};
    const ModelOrderCase cases[] = {
        {1, {{10, 0, 0}, {0, 30, 0}, {0, 0, 20}}, identity_matrix, {1, 2, 0}},
        {5, {{10, 0, 0}, {0, 30, 0}, {0, 0, 20}}, z90, {1, 2, 0}},
        {-1, {{2, 0, 0}, {0, 2, 0}, {0, 0, 3}}, identity_matrix, {2, 1, 0}},
        {1, {{1, 0, 0}, {-1, 0, 0}}, half, {1, 0}},
        {1, {{1, 0, 0}, {1, 0, 0}}, half, {0, 1}},
        {0, {{10, 0, 0}, {0, 30, 0}, {0, 0, 20}}, identity_matrix, {0, 1, 2}},
    };
    const std::vector<FarPtr> models{model(1), model(2), model(3)};
    for (const ModelOrderCase& c : cases) {
        const std::vector<FarPtr> used(models.begin(), models.begin() + static_cast<std::ptrdiff_t>(c.offsets.size()));
        const client::BuiltNode n =
            node({.depth_sort = c.depth_sort, .models = used, .model_offsets = c.offsets}, c.view_rotation);
        drawer.clear();
        service.client().draw_node(n.at);
        std::vector<FarPtr> expected;
        for (const int i : c.drawn) {
            expected.push_back(models[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(drawer.models(), expected) << "depth_sort " << c.depth_sort << ", case " << (&c - cases);
    }
}

// A node has room for three models: a larger last_model draws those three, in either order.
TEST_F(DrawNode, LastModelAboveTwoDrawsTheThreeModels) {
    const FarPtr a = model(1), b = model(2), c = model(3);
    for (const std::int16_t depth_sort : {std::int16_t{0}, std::int16_t{1}}) {
        const client::BuiltNode n = node({.depth_sort = depth_sort,
                                          .models = {a, b, c},
                                          .last_model = 7,
                                          .model_offsets = {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}}});
        drawer.clear();
        service.client().draw_node(n.at);
        EXPECT_EQ(drawer.models(), depth_sort == 0 ? (std::vector<FarPtr>{a, b, c}) : (std::vector<FarPtr>{c, b, a}));
    }
}

// A scene placed from a viewer node by function 51, then rendered with the viewer as root.
TEST_F(SceneRendering, RendersATreePlacedFromAViewerNode) {
    const FarPtr m = model(10);
    const Matrix3 z90{{0, -1024, 0, 1024, 0, 0, 0, 0, 1024}};
    NodeDescription viewer{.local_position = {0, 0, -500},
                           .local_rotation = z90,
                           .depth_sort = 1,
                           .models = {m},
                           .children = {node_at({0, 0, 200}, m), node_at({100, 0, 0}, m)}};
    const client::BuiltScene scene = service.records().add_scene({.roots = {viewer}});
    service.client().transform_from_node(scene.roots[0].at);
    service.client().render_scene(scene.at);
    // The viewer at the eye (key 0), its children at z 700 and 500 (100 sideways).
    EXPECT_EQ(node_list(),
              (std::vector<FarPtr>{scene.roots[0].children[0].at, scene.roots[0].children[1].at, scene.roots[0].at}));
    EXPECT_EQ(node_keys(), (std::vector<std::int32_t>{700, 509, 0}));
}

}  // namespace
}  // namespace lumo3d
