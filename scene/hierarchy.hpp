#pragma once
// The node hierarchy transform (service functions 50, 51 and 52): every node's view_rotation
// and view_position (and, with 52, view_centre_offset) from its local placement and its
// parent's view placement, from the roots down. The products are the flooring kernels;
// additions and subtractions of positions wrap at 32 bits. current_node is left at the last
// root (50, 52) or the last child of the viewer (51); current_parent_matrix at the last
// parent walked. Each tree level spends node_walk_frame_bytes of the caller's stack.

#include "platform/platform.hpp"
#include "scene/scene.hpp"
#include "scene/scene_node.hpp"

namespace lumo3d {

// Function 50: the roots through the camera alone.
void transform_scene_camera(Platform& p, FarPtr scene);
// Function 51: the viewer node's children through the viewer's local placement.
void transform_from_node(Platform& p, FarPtr viewer);
// Function 52: the roots through world_rotation, then through the camera; centre offsets too.
void transform_scene_two_stage(Platform& p, FarPtr scene);

// Places `node` under `parent` and recurses into its children.
void walk_children(Platform& p, SceneNode parent, SceneNode node);
// The same, also turning each centre_offset into view_centre_offset.
void walk_children_with_centres(Platform& p, SceneNode parent, SceneNode node);

}  // namespace lumo3d
