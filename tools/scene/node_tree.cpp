/*
 * Places the compiled models in nodes and adds child nodes where one node cannot draw all it is
 * given. For each described node the models are sorted into ordinary pieces, pieces of split
 * meshes and outlines; the node is added first and its extra children directly after it, so
 * parents precede children. Nodes and models refer to each other by index, since both lists can
 * move in memory as they grow. The models must be in the scene before the tree is built, and lit
 * models are given to single nodes only once the tree exists.
 */
#include "tools/scene/node_tree.hpp"

#include <algorithm>

namespace lumo3d::tools::scene {

namespace {

class NodeTree {
public:
    explicit NodeTree(CompiledScene& scene) : m_scene(scene) {}

    int add(CompiledNode node) {
        const int at = static_cast<int>(m_scene.nodes.size());
        // The parent must already be in the list. The link can be made before the node is stored
        // because its index is simply the present size.
        if (node.parent >= 0) {
            m_scene.nodes[static_cast<std::size_t>(node.parent)].children.push_back(at);
        } else {
            m_scene.roots.push_back(at);
        }
        m_scene.nodes.push_back(std::move(node));
        return at;
    }

    // A child the tool adds at the node's origin.
    int add_child(int parent, const std::string& name, std::vector<int> models, const Triple& centre) {
        CompiledNode child;
        child.name = name;
        child.parent = parent;
        // The added child orders its polygons as its parent does, unless the caller changes this
        // afterwards.
        child.depth_sort = m_scene.nodes[static_cast<std::size_t>(parent)].depth_sort;
        child.keys.push_back(KeyFrame{});
        child.split_part = true;
        child.models = std::move(models);
        child.centre_offset = centre;
        return add(std::move(child));
    }

    // The middle of the box around the models' vertices: the node's centre for painter order.
    Triple bounding_centre(const std::vector<int>& models) const {
        std::int32_t low[3] = {32767, 32767, 32767}, high[3] = {-32767, -32767, -32767};
        bool any = false;
        for (const int m : models) {
            for (const Vector3& v : m_scene.models[static_cast<std::size_t>(m)].records.vertices) {
                const std::int32_t c[3] = {v.x, v.y, v.z};
                for (int i = 0; i < 3; ++i) {
                    low[i] = std::min(low[i], c[i]);
                    high[i] = std::max(high[i], c[i]);
                }
                any = true;
            }
        }
        if (!any) {
            return Triple{};
        }
        // The sums are 32-bit, so they cannot overflow, and the halves are cut toward zero: sides
        // at -301 and 100 give -100.
        return Triple{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    }

    const std::string& model_name(int model) const { return m_scene.models[static_cast<std::size_t>(model)].name; }

    // A node's culling radius is its first model's: it must cover all the node's models.
    void cover_all_models() {
        for (const CompiledNode& node : m_scene.nodes) {
            if (node.models.size() > 1) {
                std::int32_t radius = 0;
                for (const int m : node.models) {
                    // The first model's own radius takes part, so a model that comes first in
                    // several nodes can only grow. Radii of 120, 300 and 80 leave the first with
                    // 300.
                    radius = std::max(radius, m_scene.models[static_cast<std::size_t>(m)].records.radius);
                }
                m_scene.models[static_cast<std::size_t>(node.models[0])].records.radius = radius;
            }
        }
    }

private:
    CompiledScene& m_scene;
};

std::vector<int> joined(const std::vector<std::vector<int>>& pieces) {
    std::vector<int> all;
    for (const std::vector<int>& p : pieces) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

Triple plus(const Triple& a, const Triple& b) {
    return Triple{a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Triple minus(const Triple& a, const Triple& b) {
    return Triple{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

}  // namespace

// A lit model's colour bytes depend on the rotation of the node drawing it, so two nodes cannot
// share its records. The first use keeps the model and each later one gets a copy: with five
// models, a second use of lit model 2 is changed to model 5. Run this before making a
// FlatLightTable, which must have rows for the copies too.
void give_each_node_its_lit_models(CompiledScene& scene) {
    std::vector<bool> drawn(scene.models.size(), false);
    for (CompiledNode& node : scene.nodes) {
        for (int& m : node.models) {
            const std::size_t model = static_cast<std::size_t>(m);
            if (scene.models[model].lit.empty()) {
                continue;
            }
            if (drawn[model]) {
                // `m` refers into the node's list, so this redirects the node to the copy about to
                // be appended.
                m = static_cast<int>(scene.models.size());
                scene.models.push_back(scene.models[model]);
            } else {
                drawn[model] = true;
            }
        }
    }
}

void build_node_tree(const SceneDescription& description, const std::map<std::string, ModelPieces>& models,
                     CompiledScene& scene) {
    NodeTree tree(scene);
    // Holds only nodes already added, so a description must list a parent before its children;
    // otherwise the lookup of the parent throws.
    std::map<std::string, int> index;
    for (const NodeDescription& n : description.nodes) {
        std::vector<std::vector<int>> own;    // pieces of unsplit models, in file order
        std::vector<std::vector<int>> split;  // pieces of split meshes, each for a node of its own
        std::vector<int> outlines;
        for (const std::string& name : n.models) {
            const ModelPieces& m = models.at(name);
            // The last model of a piece is the part itself, as a seal comes before what it seals.
            // One part answers for the whole model.
            if (scene.models[static_cast<std::size_t>(m.pieces.front().back())].outline) {
                const std::vector<int> all = joined(m.pieces);
                outlines.insert(outlines.end(), all.begin(), all.end());
            } else {
                (m.split ? split : own).insert((m.split ? split : own).end(), m.pieces.begin(), m.pieces.end());
            }
        }
        CompiledNode node;
        node.name = n.name;
        node.parent = n.parent ? index.at(*n.parent) : -1;
        node.depth_sort = n.depth_sort;
        node.spin = n.spin;
        node.keys = with_first_key(KeyFrame{0, n.position, n.angles}, n.keys);
        // The outline pass draws one model a node (the outline list holds the last model a
        // node draws): a node of one outline model is an outline node itself; other outline
        // models go to child nodes of their own, at the node's origin.
        if (own.empty() && split.empty() && outlines.size() == 1) {
            node.outline = true;
            // Handing the outline to `own` lets the loop below place it in this node, and clearing
            // the list keeps it from getting a child as well.
            own.push_back(outlines);
            outlines.clear();
        }
        // The node's own pieces while there is room; the rest go to children.
        std::size_t kept = 0;
        // A piece is kept or passed on whole, so a seal stays with its part. The loop stops at the
        // first piece that does not fit: with sizes 2, 2 and 1 only the first stays, though the
        // last would still have room.
        while (kept < own.size() && node.models.size() + own[kept].size() <= limit::models_per_node) {
            node.models.insert(node.models.end(), own[kept].begin(), own[kept].end());
            ++kept;
        }
        // Taken over all of the node's unsplit pieces, including those that go to children.
        const Triple middle = tree.bounding_centre(joined(own));
        // An offset of all zeros counts as not given.
        const bool centre_given = n.centre_offset != Triple{};
        node.centre_offset = centre_given ? n.centre_offset : middle;
        const int at = tree.add(std::move(node));
        index[n.name] = at;
        // A child's centre is its own middle, moved with the file's centre when it gives one.
        const Triple split_middle = tree.bounding_centre(joined(split));
        const auto centre_of = [&](const std::vector<int>& piece, const Triple& whole) {
            const Triple own_middle = tree.bounding_centre(piece);
            // Keeps the pieces' distances from one another while moving them as a whole: along one
            // axis, a given 10, a common middle of 100 and a piece's middle of 160 make 70.
            return centre_given ? plus(n.centre_offset, minus(own_middle, whole)) : own_middle;
        };
        for (std::size_t k = kept; k < own.size(); ++k) {
            tree.add_child(at, tree.model_name(own[k].back()), own[k], centre_of(own[k], middle));
        }
        for (const std::vector<int>& piece : split) {
            tree.add_child(at, tree.model_name(piece.back()), piece, centre_of(piece, split_middle));
        }
        for (std::size_t k = 0; k < outlines.size(); ++k) {
            const int child = tree.add_child(at, n.name + " outline " + std::to_string(k + 1), {outlines[k]},
                                             tree.bounding_centre({outlines[k]}));
            // Reached through its index, as adding the child may have moved the node list. Depth
            // sorting copied from the parent is switched off for outlines.
            scene.nodes[static_cast<std::size_t>(child)].outline = true;
            scene.nodes[static_cast<std::size_t>(child)].depth_sort = false;
        }
    }
    // Checked only now because the children added above count toward the limit.
    if (static_cast<int>(scene.nodes.size()) > limit::nodes) {
        throw SceneError(SourcePlace{scene.file}, "the scene has " + std::to_string(scene.nodes.size()) +
                                                      " nodes; the service lists at most 16384: use fewer");
    }
    // Needs every node's final model list. Copies that give_each_node_its_lit_models makes later
    // carry the widened radius with them.
    tree.cover_all_models();
}

}  // namespace lumo3d::tools::scene
