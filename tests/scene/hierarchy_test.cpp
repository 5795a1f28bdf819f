#include <gtest/gtest.h>

#include <string>

#include "pc98/machine_fault.hpp"
#include "platform/recursion_limit.hpp"
#include "scene/scene_node.hpp"
#include "tests/scene/drawer_recorder.hpp"

namespace lumo3d {
namespace {

using client::NodeDescription;
using client::SceneDescription;
using testing::ServiceMachine;
using testing::state_far;

constexpr Matrix3 rows(Vector3 a, Vector3 b, Vector3 c) {
    return Matrix3{{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z}};
}
constexpr Matrix3 z90 = rows({0, -1024, 0}, {1024, 0, 0}, {0, 0, 1024});
constexpr Matrix3 y90 = rows({0, 0, 1024}, {0, 1024, 0}, {-1024, 0, 0});

// Functions 50, 51 and 52 through interrupt 7Ah.
class HierarchyTransform : public ::testing::Test {
protected:
    LongVector3 view_position(FarPtr node) const {
        return service.read_long_vector3(node + scene_node_field::view_position);
    }
    Matrix3 view_rotation(FarPtr node) const { return service.read_matrix3(node + scene_node_field::view_rotation); }
    LongVector3 view_centre_offset(FarPtr node) const {
        return service.read_long_vector3(node + scene_node_field::view_centre_offset);
    }
    FarPtr current_node() const { return state_far(service, offsetof(ServiceState, current_node)); }
    FarPtr current_parent_matrix() const { return state_far(service, offsetof(ServiceState, current_parent_matrix)); }

    ServiceMachine service;
};

// Three levels under a turned root: root, child, grandchild, and a second root.
SceneDescription three_levels() {
    NodeDescription grandchild{.local_position = {0, 50, 0}, .local_rotation = y90, .centre_offset = {0, 7, 0}};
    NodeDescription child{.local_position = {100, 0, 0}, .centre_offset = {3, 0, 0}, .children = {grandchild}};
    NodeDescription root{
        .local_position = {10, 20, 30}, .local_rotation = z90, .centre_offset = {5, 0, 0}, .children = {child}};
    NodeDescription second{.local_position = {-7, 0, 0}};
    return SceneDescription{.camera_position = {0, 0, -1000}, .roots = {root, second}};
}

TEST_F(HierarchyTransform, CameraPlacesEveryLevelUnderItsParent) {
    const client::BuiltScene scene = service.records().add_scene(three_levels());
    service.client().transform_scene_camera(scene.at);
    const FarPtr root = scene.roots[0].at, child = scene.roots[0].children[0].at,
                 grandchild = scene.roots[0].children[0].children[0].at, second = scene.roots[1].at;

    EXPECT_EQ(view_rotation(root), z90);
    EXPECT_EQ(view_position(root), (LongVector3{10, 20, 1030}));
    EXPECT_EQ(view_rotation(child), z90);
    EXPECT_EQ(view_position(child), (LongVector3{10, -80, 1030}));  // (100, 0, 0) x Z90 = (0, -100, 0)
    EXPECT_EQ(view_rotation(grandchild), rows({0, 0, 1024}, {1024, 0, 0}, {0, 1024, 0}));  // Y90 x Z90
    EXPECT_EQ(view_position(grandchild), (LongVector3{60, -80, 1030}));
    EXPECT_EQ(view_position(second), (LongVector3{-7, 0, 1000}));
    EXPECT_EQ(view_centre_offset(root), LongVector3{}) << "function 50 does not turn centre offsets";

    EXPECT_EQ(current_node(), second);
    EXPECT_EQ(current_parent_matrix(), child + scene_node_field::view_rotation);
}

TEST_F(HierarchyTransform, IdentityCameraKeepsTheRootsLocalPlacement) {
    const Matrix3 odd = rows({1000, -3, 7}, {5, 1023, 0}, {-1, 2, 1020});
    const client::BuiltScene scene = service.records().add_scene(
        {.roots = {NodeDescription{.local_position = {-123456, 7, 654321}, .local_rotation = odd}}});
    service.client().transform_scene_camera(scene.at);
    EXPECT_EQ(view_position(scene.roots[0].at), (LongVector3{-123456, 7, 654321}));
    EXPECT_EQ(view_rotation(scene.roots[0].at), odd);
}

// (-1, 0, 0) under a parent whose first element is 1023: -1023 >> 10 is -1, not 0.
TEST_F(HierarchyTransform, ChildPositionsFloor) {
    NodeDescription child{.local_position = {-1, 0, 0}};
    NodeDescription root{.local_position = {500, 0, 0},
                         .local_rotation = rows({1023, 0, 0}, {0, 1024, 0}, {0, 0, 1024}),
                         .children = {child}};
    const client::BuiltScene scene = service.records().add_scene({.roots = {root}});
    service.client().transform_scene_camera(scene.at);
    EXPECT_EQ(view_position(scene.roots[0].children[0].at), (LongVector3{499, 0, 0}));
}

TEST_F(HierarchyTransform, TwoStageWithIdentityWorldMatchesCameraAndTurnsCentres) {
    SceneDescription description = three_levels();
    description.view_rotation = y90;
    const client::BuiltScene first = service.records().add_scene(description);
    const client::BuiltScene second = service.records().add_scene(description);
    service.client().transform_scene_camera(first.at);
    service.client().transform_scene_two_stage(second.at);
    const auto nodes = [](const client::BuiltScene& s) {
        return std::vector<FarPtr>{s.roots[0].at, s.roots[0].children[0].at, s.roots[0].children[0].children[0].at,
                                   s.roots[1].at};
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(view_position(nodes(second)[i]), view_position(nodes(first)[i])) << "node " << i;
        EXPECT_EQ(view_rotation(nodes(second)[i]), view_rotation(nodes(first)[i])) << "node " << i;
    }
    // Centre offsets turned by the parent's (for a root: the scene's) view rotation.
    EXPECT_EQ(view_centre_offset(nodes(second)[0]), (LongVector3{0, 0, 5}));  // (5, 0, 0) x Y90
    const Matrix3 root_view = view_rotation(nodes(second)[0]);                // Z90 x Y90
    EXPECT_EQ(root_view, rows({0, -1024, 0}, {0, 0, 1024}, {-1024, 0, 0}));
    EXPECT_EQ(view_centre_offset(nodes(second)[1]), (LongVector3{0, -3, 0}));  // (3, 0, 0) x root_view
    EXPECT_EQ(view_centre_offset(nodes(second)[2]), (LongVector3{0, 0, 7}));   // (0, 7, 0) x child view
}

// The camera stage multiplies in place: the product of the whole world-stage result.
TEST_F(HierarchyTransform, TwoStageAppliesTheWorldBeforeTheCamera) {
    NodeDescription root{.local_position = {100, 0, 0}, .centre_offset = {5, 0, 0}};
    const client::BuiltScene scene = service.records().add_scene(
        {.camera_position = {0, 0, -1000}, .view_rotation = y90, .world_rotation = z90, .roots = {root}});
    service.client().transform_scene_two_stage(scene.at);
    const FarPtr node = scene.roots[0].at;
    EXPECT_EQ(view_rotation(node), rows({0, -1024, 0}, {0, 0, 1024}, {-1024, 0, 0}));  // (I x Z90) x Y90
    // World stage (0, -100, 0); minus the camera (0, -100, 1000); times Y90.
    EXPECT_EQ(view_position(node), (LongVector3{-1000, -100, 0}));
    EXPECT_EQ(view_centre_offset(node), (LongVector3{0, -5, 0}));  // (0, -5, 0) x Y90
    EXPECT_EQ(current_node(), node);
}

TEST_F(HierarchyTransform, FromNodeUsesTheViewersLocalPlacementAlone) {
    NodeDescription grandchild{.local_position = {1, 0, 0}};
    NodeDescription near_child{.local_position = {10, 0, 100}, .children = {grandchild}};
    NodeDescription far_child{.local_position = {20, 0, 0}, .local_rotation = y90};
    NodeDescription viewer{.local_position = {10, 0, 0}, .local_rotation = z90, .children = {near_child, far_child}};
    NodeDescription parent{.local_position = {999, 999, 999}, .local_rotation = y90, .children = {viewer}};
    const client::BuiltNode tree = service.records().add_node(parent);
    const FarPtr viewer_at = tree.children[0].at;
    // Whatever the viewer's own view fields and its parent's hold is not read.
    service.write_long_vector3(viewer_at + scene_node_field::view_position, {5, 5, 5});
    service.write_matrix3(viewer_at + scene_node_field::view_rotation, y90);

    service.client().transform_from_node(viewer_at);
    const client::BuiltNode& v = tree.children[0];
    EXPECT_EQ(view_position(viewer_at), LongVector3{});
    EXPECT_EQ(view_rotation(viewer_at), identity_matrix);
    EXPECT_EQ(view_rotation(v.children[0].at), z90);
    EXPECT_EQ(view_position(v.children[0].at), (LongVector3{0, 0, 100}));
    EXPECT_EQ(view_position(v.children[0].children[0].at), (LongVector3{0, -1, 100}));
    EXPECT_EQ(view_rotation(v.children[1].at), rows({0, 0, 1024}, {1024, 0, 0}, {0, 1024, 0}));  // Y90 x Z90
    EXPECT_EQ(view_position(v.children[1].at), (LongVector3{0, -10, 0}));
    EXPECT_EQ(current_node(), v.children[1].at);
    EXPECT_EQ(view_position(tree.at), LongVector3{}) << "the viewer's parent is not touched";
}

TEST_F(HierarchyTransform, FromNodeWithoutChildrenSetsOnlyTheViewer) {
    const client::BuiltScene scene = service.records().add_scene(three_levels());
    service.client().transform_scene_camera(scene.at);
    const FarPtr before = current_node();
    const client::BuiltNode lone = service.records().add_node({.local_position = {1, 2, 3}});
    service.write_matrix3(lone.at + scene_node_field::view_rotation, z90);
    service.client().transform_from_node(lone.at);
    EXPECT_EQ(view_position(lone.at), LongVector3{});
    EXPECT_EQ(view_rotation(lone.at), identity_matrix);
    EXPECT_EQ(current_node(), before);
}

TEST_F(HierarchyTransform, SceneWithoutRootsChangesNothing) {
    const client::BuiltScene scene = service.records().add_scene(three_levels());
    service.client().transform_scene_camera(scene.at);
    const FarPtr before = current_node();
    const client::BuiltScene empty = service.records().add_scene({});
    service.client().transform_scene_camera(empty.at);
    service.client().transform_scene_two_stage(empty.at);
    EXPECT_EQ(current_node(), before);
}

// A node under two parents keeps the results of the later visit.
TEST_F(HierarchyTransform, SharedNodeKeepsTheLaterVisit) {
    const client::BuiltNode shared = service.records().add_node({.local_position = {1, 0, 0}});
    NodeDescription first{.local_position = {100, 0, 0}, .children = {NodeDescription{}}};
    NodeDescription second{.local_position = {200, 0, 0}, .local_rotation = z90, .children = {NodeDescription{}}};
    const client::BuiltScene scene = service.records().add_scene({.roots = {first, second}});
    for (const client::BuiltNode& root : scene.roots) {
        service.write_far(root.at + scene_node_field::children, shared.at);
    }
    service.client().transform_scene_camera(scene.at);
    EXPECT_EQ(view_position(shared.at), (LongVector3{200, -1, 0}));
    EXPECT_EQ(view_rotation(shared.at), z90);
}

// A scene of one root with a chain of nodes below, each the only child of the one before.
client::BuiltScene chain(ServiceMachine& service, int length) {
    NodeDescription node{.local_position = {1, 0, 0}};
    for (int i = 1; i < length; ++i) {
        node = NodeDescription{.local_position = {1, 0, 0}, .children = {std::move(node)}};
    }
    return service.records().add_scene({.roots = {std::move(node)}});
}

// How a walk that goes too deep ends: past the deepest recursion either build runs, or where
// the caller's stack runs out first.
enum class TreeFault : std::uint8_t { too_deep, stack_overflow };

void expect_tree_fault(ServiceMachine& service, FarPtr scene, TreeFault kind = TreeFault::too_deep) {
    try {
        service.client().transform_scene_camera(scene);
        FAIL() << "the walk came back";
    } catch (const pc98::MachineFault& fault) {
        const std::string message = fault.what();
        EXPECT_NE(message.find(kind == TreeFault::too_deep ? "more than 100 levels of recursion" : "stack overflow"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("the node tree is too deep or has a cycle"), std::string::npos) << message;
    }
}

// A chain of the deepest walk either build runs: its last node is placed; one node more faults.
TEST_F(HierarchyTransform, TheDeepestTreeIsWalkedAndOneLevelMoreFaults) {
    const int nodes = max_recursion_levels + 1;  // the root is no level of the walk
    const client::BuiltScene scene = chain(service, nodes);
    service.client().transform_scene_camera(scene.at);
    FarPtr node = scene.roots[0].at;
    for (int level = 1; level < nodes; ++level) {
        node = service.read_far(node + scene_node_field::children);
    }
    EXPECT_EQ(view_position(node), (LongVector3{nodes, 0, 0}));
    expect_tree_fault(service, chain(service, nodes + 1).at);
}

// A caller's stack with room for fewer levels runs out first (LUMO3D.COM, on its own stack,
// stops at the deepest recursion instead).
TEST_F(HierarchyTransform, TooDeepATreeRunsASmallCallersStackOut) {
    const client::BuiltScene scene = chain(service, 400);
    const FarPtr stack = service.allocate(0x400);
    service.registers().ss = stack.segment;
    service.registers().sp = 0x3FE;
    expect_tree_fault(service, scene.at, TreeFault::stack_overflow);
}

TEST_F(HierarchyTransform, CycleStopsAtTheDeepestRecursion) {
    SceneDescription description = three_levels();
    description.roots[0].children[0].children[0].children = {NodeDescription{}};
    const client::BuiltScene scene = service.records().add_scene(description);
    const FarPtr grandchild = scene.roots[0].children[0].children[0].at;
    service.write_far(grandchild + scene_node_field::children, scene.roots[0].children[0].at);
    expect_tree_fault(service, scene.at);
}

// On a whole segment of stack the walk ends at the deepest recursion all the same, long before
// the segment would wrap.
TEST_F(HierarchyTransform, CycleOnAWholeSegmentOfStackStopsAtTheDeepestRecursion) {
    const NodeDescription with_one_child{.children = {NodeDescription{}}};
    const client::BuiltScene scene =
        service.records().add_scene({.roots = {NodeDescription{.children = {with_one_child}}}});
    const FarPtr self = scene.roots[0].children[0].at;  // made its own child
    service.write_far(self + scene_node_field::children, self);
    const FarPtr stack = service.allocate(0x10000);
    service.registers().ss = stack.segment;
    service.registers().sp = 0xFFFE;
    expect_tree_fault(service, scene.at);
}

}  // namespace
}  // namespace lumo3d
