#include "tools/scene/scene_records.hpp"

#include <algorithm>
#include <functional>

#include "raster/texture_records.hpp"

namespace lumo3d::tools::scene {

namespace {

LongVector3 long_vector(const Triple& t) {
    return LongVector3{t[0], t[1], t[2]};
}

}  // namespace

SceneRecords build_scene_records(const CompiledScene& scene, pc98::Memory& memory, const client::Allocator& allocate) {
    SceneRecords result;
    client::RecordBuilder builder(memory, allocate);
    // Texture descriptors, models, nodes, the scene.
    for (const CompiledTexture& t : scene.textures) {
        const pc98::FarPtr at = allocate(texture_descriptor::size);
        memory.fill(at, texture_descriptor::size, 0);
        memory.write16(at + texture_descriptor::row_length_minus_one, static_cast<std::uint16_t>(t.width - 1));
        memory.write16(at + texture_descriptor::first_page, t.first_page);
        result.descriptors.push_back(at);
    }
    std::uint16_t most_vertices = 1, most_polygons = 1;
    for (const CompiledModel& m : scene.models) {
        client::ModelDescription model = m.records;
        for (std::size_t k = 0; k < model.polygons.size(); ++k) {
            if (m.polygon_textures[k] >= 0) {
                model.polygons[k].texture = result.descriptors[static_cast<std::size_t>(m.polygon_textures[k])];
            }
        }
        result.models.push_back(builder.add_model(model));
        most_vertices = std::max(most_vertices, static_cast<std::uint16_t>(model.vertices.size()));
        most_polygons = std::max(most_polygons, static_cast<std::uint16_t>(model.polygons.size()));
    }
    const std::function<client::NodeDescription(int)> describe = [&](int index) {
        const CompiledNode& n = scene.nodes[static_cast<std::size_t>(index)];
        client::NodeDescription d;
        d.centre_offset = long_vector(n.centre_offset);
        d.view_centre_offset = d.centre_offset;
        d.depth_sort = n.depth_sort ? 1 : 0;
        // Any pointer but FFFFFFFFh keeps function 0 from drawing the node; the outline pass draws it.
        d.draw_gate = n.outline ? pc98::FarPtr{} : pc98::FarPtr::none();
        for (const int m : n.models) {
            d.models.push_back(result.models[static_cast<std::size_t>(m)]);
        }
        for (const int c : n.children) {
            d.children.push_back(describe(c));
        }
        return d;
    };
    client::SceneDescription description;
    for (const int root : scene.roots) {
        description.roots.push_back(describe(root));
    }
    // The last root's depth_sort of exactly 1 orders the whole scene far to near; 2 orders only
    // its own models.
    if (!description.roots.empty()) {
        std::int16_t& last = description.roots.back().depth_sort;
        last = scene.painter ? 1 : (last != 0 ? 2 : 0);
    }
    const client::BuiltScene built = builder.add_scene(description);
    result.scene = built.at;
    result.nodes.resize(scene.nodes.size());
    const std::function<void(int, const client::BuiltNode&)> note = [&](int index, const client::BuiltNode& b) {
        result.nodes[static_cast<std::size_t>(index)] = b.at;
        const CompiledNode& n = scene.nodes[static_cast<std::size_t>(index)];
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            note(n.children[i], b.children[i]);
        }
    };
    for (std::size_t i = 0; i < scene.roots.size(); ++i) {
        note(scene.roots[i], built.roots[i]);
    }
    result.camera_matrix = allocate(Matrix3::size);

    client::EnvironmentCapacity capacity;
    capacity.vertices = most_vertices;
    capacity.polygons = most_polygons;
    capacity.nodes = static_cast<std::uint16_t>(std::max<std::size_t>(1, scene.nodes.size()));
    result.environment = builder.add_environment(capacity);
    return result;
}

}  // namespace lumo3d::tools::scene
