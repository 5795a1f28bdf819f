#include "scene/render.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/kernels.hpp"
#include "fixmath/scalar.hpp"
#include "resident/service_state.hpp"
#include "scene/depth_sort.hpp"
#include "scene/node_walk.hpp"
#include "scene/work_buffers.hpp"

namespace lumo3d {

namespace {

// Which side of a node's bounding sphere the far test looks at.
enum class FarSide : std::uint8_t {
    near_side,  // roots: kept until z - r passes far_distance
    far_side,   // every other node: dropped as soon as z + r does
};

bool within_depth_range(Platform& p, SceneNode node, FarSide far_test) {
    const ServiceState& s = p.state();
    const std::int32_t z = node.view_position(p).z;
    const std::int32_t r = node.model(p, 0).radius(p);
    if (wrapping_add(z, r) < s.near_distance) {
        return false;
    }
    const std::int32_t far_edge = far_test == FarSide::near_side ? wrapping_sub(z, r) : wrapping_add(z, r);
    return far_edge <= s.far_distance;
}

std::int32_t distance_key(Platform& p, SceneNode node) {
    const LongVector3 position = node.view_position(p);
    const LongVector3 centre = node.view_centre_offset(p);
    return vector_length(wrapping_add(position.x, centre.x), wrapping_add(position.y, centre.y),
                         wrapping_add(wrapping_add(position.z, centre.z), p.state().depth_offset));
}

// A node whose culling model is absent is neither tested nor listed.
void cull_and_list(Platform& p, SceneNode node, FarSide far_test) {
    if (node.model(p, 0).is_none() || !within_depth_range(p, node, far_test)) {
        return;
    }
    ServiceState& s = p.state();
    const std::int32_t key = distance_key(p, node);
    s.last_visible_node = add16(s.last_visible_node, 1);
    poke_s32(p, array_element(s.node_key_buffer, s.last_visible_node, work_buffer::node_key_entry), key);
    p.poke_far(array_element(s.node_list_buffer, s.last_visible_node, work_buffer::node_list_entry), node.at);
}

void make_current(Platform& p, Model model) {
    ServiceState& s = p.state();
    s.current_model = model.at;
    if (!model.is_none()) {
        s.vertex_table = model.vertices(p);
        s.polygon_table = model.polygons(p);
    }
}

void call_object_drawer(Platform& p) {
    p.far_call(p.state().object_drawer);
}

// The up to three model keys and numbers of draw_node, in the service's own storage.
struct ModelOrder {
    std::int32_t keys[SceneNode::model_capacity] = {};
    std::int32_t numbers[SceneNode::model_capacity] = {};

    std::int32_t key(std::int32_t i) const { return keys[i]; }
    void swap(std::int32_t i, std::int32_t j) { swap_entries(keys, i, j); }
    static void swap_entries(std::int32_t (&a)[SceneNode::model_capacity], std::int32_t i, std::int32_t j) {
        const std::int32_t t = a[i];
        a[i] = a[j];
        a[j] = t;
    }
};

struct ModelNumbers {
    ModelOrder& order;
    void swap(std::int32_t i, std::int32_t j) { ModelOrder::swap_entries(order.numbers, i, j); }
};

}  // namespace

void collect_visible(Platform& p, SceneNode node) {
    const StackFrame frame(p, node_walk_frame_bytes, node_walk_overflow);
    cull_and_list(p, node, FarSide::far_side);
    const std::int16_t last = node.last_child(p);
    for (std::int32_t j = 0; j <= last; ++j) {
        collect_visible(p, node.child(p, narrow16(j)));
    }
}

void render_scene(Platform& p, FarPtr scene_at) {
    const Scene scene{scene_at};
    ServiceState& s = p.state();
    if (s.node_key_buffer.is_null() || s.node_list_buffer.is_null()) {
        return;  // no node buffers before function 13
    }
    s.last_visible_node = -1;
    const std::int16_t last_root = scene.last_root(p);
    for (std::int32_t i = 0; i <= last_root; ++i) {
        const SceneNode root = scene.root(p, narrow16(i));
        s.current_node = root.at;
        cull_and_list(p, root, FarSide::near_side);
        const std::int16_t last_child = root.last_child(p);
        for (std::int32_t j = 0; j <= last_child; ++j) {
            collect_visible(p, root.child(p, narrow16(j)));
        }
    }
    // Exactly 1, in the node that is current now: the last root of the scene.
    if (SceneNode{s.current_node}.depth_sort(p) == 1) {
        sort_by_key_far(p, s.last_visible_node, s.node_key_buffer, s.node_list_buffer);
    }
    for (std::int32_t k = 0; k <= s.last_visible_node; ++k) {
        const SceneNode node{p.peek_far(array_element(s.node_list_buffer, narrow16(k), work_buffer::node_list_entry))};
        if (node.draw_gate(p).is_none()) {
            draw_node(p, node.at);
        }
    }
}

void draw_node(Platform& p, FarPtr node_at) {
    const SceneNode node{node_at};
    p.state().current_node = node.at;
    // A node has room for three models. A larger last_model would make the ordering below
    // overrun its three entries, so it is taken as the last of the three.
    std::int16_t last = node.last_model(p);
    if (last >= SceneNode::model_capacity) {
        last = SceneNode::model_capacity - 1;
    }
    if (node.depth_sort(p) == 0) {
        for (std::int16_t m = 0; m <= last; ++m) {
            make_current(p, node.model(p, m));
            call_object_drawer(p);
        }
        return;
    }
    // The length of each model's offset turned into view axes, farthest first.
    ModelOrder order;
    const Matrix3 rotation = node.view_rotation(p);
    for (std::int16_t m = 0; m <= last; ++m) {
        const Vector3 turned = vector_times_matrix(node.model_offset(p, m), rotation);
        order.keys[m] = vector_length(turned.x, turned.y, turned.z);
        order.numbers[m] = m;
    }
    ModelNumbers numbers{order};
    selection_sort_by_key(last, order, numbers);
    for (std::int16_t k = 0; k <= last; ++k) {
        make_current(p, node.model(p, narrow16(order.numbers[k])));
        call_object_drawer(p);
    }
}

void draw_model(Platform& p, FarPtr model) {
    make_current(p, Model{model});
    call_object_drawer(p);
}

}  // namespace lumo3d
