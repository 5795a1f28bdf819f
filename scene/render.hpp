#pragma once
// Scene rendering (service functions 0, 70 and 71): the nodes of a transformed scene are
// culled against the depth range, listed with their distance keys in the node buffers,
// ordered far to near when the last root asks for it, and their models handed one by one to
// the object drawer, a far call through the object_drawer hook with no arguments. Before each
// call current_model, vertex_table and polygon_table designate the model and current_node the
// node that places it.
// Culling uses a node's view_position.z and its first model's radius, in signed 32-bit
// comparisons: a root is dropped when z + r < near_distance or z - r > far_distance, any other
// node when z + r < near_distance or z + r > far_distance.
// The distance key is vector_length of view_position + view_centre_offset + (0, 0,
// depth_offset), the sums wrapping at 32 bits.

#include "platform/platform.hpp"
#include "scene/model.hpp"
#include "scene/scene.hpp"
#include "scene/scene_node.hpp"

namespace lumo3d {

// Function 0.
void render_scene(Platform& p, FarPtr scene);
// Function 71: the node's models, in list order or, with depth_sort not 0, the one whose
// offset turned into view axes is longest first.
void draw_node(Platform& p, FarPtr node);
// Function 70: one model, placed by whatever node is current.
void draw_model(Platform& p, FarPtr model);

// Lists `node` when it passes the depth test and visits its children, whether or not.
void collect_visible(Platform& p, SceneNode node);

}  // namespace lumo3d
