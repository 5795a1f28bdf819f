#pragma once
// The node stage of the scene compiler: the scene file's nodes as service nodes over the
// compiled models. A node holds three models; the further models of its meshes go to child
// nodes the tool adds, and a model in outline mode to a node of its own (function 0 passes it by
// and the outline pass draws it). Each node's centre is the middle of its models unless the file
// gives one, and its first model's radius covers all its models.

#include <map>
#include <string>
#include <vector>

#include "tools/scene/compiled_scene.hpp"

namespace lumo3d::tools::scene {

// `parts` gives the compiled models of each model name, in `scene.models`. Fills scene.nodes
// and scene.roots; throws SceneError past the service's node list.
void build_node_tree(const SceneDescription& description, const std::map<std::string, std::vector<int>>& parts,
                     CompiledScene& scene);

}  // namespace lumo3d::tools::scene
