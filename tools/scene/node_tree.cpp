#include "tools/scene/node_tree.hpp"

#include <algorithm>

namespace lumo3d::tools::scene {

namespace {

class NodeTree {
public:
    explicit NodeTree(CompiledScene& scene) : m_scene(scene) {}

    int add(CompiledNode node) {
        const int at = static_cast<int>(m_scene.nodes.size());
        if (node.parent >= 0) {
            m_scene.nodes[static_cast<std::size_t>(node.parent)].children.push_back(at);
        } else {
            m_scene.roots.push_back(at);
        }
        m_scene.nodes.push_back(std::move(node));
        return at;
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
        return Triple{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    }

    // A node's culling radius is its first model's: it must cover all the node's models.
    void cover_all_models() {
        for (const CompiledNode& node : m_scene.nodes) {
            if (node.models.size() > 1) {
                std::int32_t radius = 0;
                for (const int m : node.models) {
                    radius = std::max(radius, m_scene.models[static_cast<std::size_t>(m)].records.radius);
                }
                m_scene.models[static_cast<std::size_t>(node.models[0])].records.radius = radius;
            }
        }
    }

private:
    CompiledScene& m_scene;
};

}  // namespace

void build_node_tree(const SceneDescription& description, const std::map<std::string, std::vector<int>>& parts,
                     CompiledScene& scene) {
    NodeTree tree(scene);
    std::map<std::string, int> index;
    for (const NodeDescription& n : description.nodes) {
        std::vector<int> models, outlines;
        for (const std::string& name : n.models) {
            for (const int part : parts.at(name)) {
                (scene.models[static_cast<std::size_t>(part)].outline ? outlines : models).push_back(part);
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
        if (models.empty() && outlines.size() == 1) {
            node.outline = true;
            models = outlines;
            outlines.clear();
        }
        const std::size_t own = std::min<std::size_t>(models.size(), limit::models_per_node);
        node.models.assign(models.begin(), models.begin() + static_cast<std::ptrdiff_t>(own));
        node.centre_offset = n.centre_offset == Triple{} ? tree.bounding_centre(models) : n.centre_offset;
        const int at = tree.add(std::move(node));
        index[n.name] = at;
        // A mesh too big for one node: its further parts hang below it, three a node.
        for (std::size_t first = own; first < models.size(); first += limit::models_per_node) {
            CompiledNode part;
            part.name = n.name + " part " + std::to_string(first / limit::models_per_node + 1);
            part.parent = at;
            part.depth_sort = n.depth_sort;
            part.keys.push_back(KeyFrame{});
            part.split_part = true;
            const std::size_t last = std::min(models.size(), first + limit::models_per_node);
            part.models.assign(models.begin() + static_cast<std::ptrdiff_t>(first),
                               models.begin() + static_cast<std::ptrdiff_t>(last));
            part.centre_offset = tree.bounding_centre(part.models);
            tree.add(std::move(part));
        }
        for (std::size_t k = 0; k < outlines.size(); ++k) {
            CompiledNode part;
            part.name = n.name + " outline " + std::to_string(k + 1);
            part.parent = at;
            part.keys.push_back(KeyFrame{});
            part.split_part = true;
            part.outline = true;
            part.models = {outlines[k]};
            part.centre_offset = tree.bounding_centre(part.models);
            tree.add(std::move(part));
        }
    }
    if (static_cast<int>(scene.nodes.size()) > limit::nodes) {
        throw SceneError(SourcePlace{scene.file}, "the scene has " + std::to_string(scene.nodes.size()) +
                                                      " nodes; the service lists at most 16384: use fewer");
    }
    tree.cover_all_models();
}

}  // namespace lumo3d::tools::scene
