#pragma once
// The node stage of the scene compiler: the scene file's nodes as service nodes over the
// compiled models. A node holds three models. A model of the file becomes one piece or, for a
// mesh past one model's limits, several that lie apart in space; a piece is its model, after
// the model of its seal when it has one, and the two always share a node, so that the seal is
// drawn just before the textured faces. Each piece of a split mesh goes to a child node of its
// own, named after the piece ("NAME part 2"), so that the painter's order of nodes puts the
// pieces in depth order; a piece that finds no room left in its node goes to a child named after
// its model; a model in outline mode to a node of its own (function 0 passes it by and the
// outline pass draws it). Each node's centre is the middle of its models unless the file gives
// one, and its first model's radius covers all its models.

#include <map>
#include <string>
#include <vector>

#include "tools/scene/compiled_scene.hpp"

namespace lumo3d::tools::scene {

// The compiled models of one model of the file, by index into CompiledScene::models.
struct ModelPieces {
    std::vector<std::vector<int>> pieces;  // each: the seal's model (when there is one), the model
    bool split = false;                    // a mesh past one model's limits, in several pieces
};

// A model whose faces a light of the world or the camera colours takes the colours of the node
// that places it, in its own polygon records: each further node that draws it gets a copy, after
// the models' colours are known.
void give_each_node_its_lit_models(CompiledScene& scene);

// Fills scene.nodes and scene.roots; throws SceneError past the service's node list.
void build_node_tree(const SceneDescription& description, const std::map<std::string, ModelPieces>& models,
                     CompiledScene& scene);

}  // namespace lumo3d::tools::scene
