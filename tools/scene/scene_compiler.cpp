// The scene compiler: a scene file's description made ready for the service, stage by stage,
// each stage in a file of its own with its input and output:
//   model_import   each model as a mesh with its materials, textures loaded (scene_textures)
//   polygon_mesh   the mesh as service polygons over one array of points
//   mesh_split     the polygons as models within the service's limits
//   scene_palette  the palette, and each flat polygon's colour byte on it
//   scene_textures the textures reduced to the palette, as texel bytes in their pages
//   node_tree      the nodes over the models

#include <algorithm>
#include <map>
#include <set>

#include "tools/scene/client_memory.hpp"
#include "tools/scene/mesh_split.hpp"
#include "tools/scene/model_import.hpp"
#include "tools/scene/node_tree.hpp"
#include "tools/scene/polygon_mesh.hpp"
#include "tools/scene/scene_file.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_palette.hpp"
#include "tools/scene/scene_textures.hpp"

namespace lumo3d::tools::scene {

namespace {

void summarise(CompiledScene& scene) {
    const SceneStatistics& s = scene.statistics;
    if (s.dropped_polygons > 0) {
        scene.warnings.push_back(std::to_string(s.dropped_polygons) +
                                 " degenerate polygons dropped (fewer than three distinct points or no area)");
    }
    if (s.split_faces > 0) {
        scene.warnings.push_back(std::to_string(s.split_faces) +
                                 " faces split (more corners than a polygon holds, or not flat)");
    }
    if (s.clamped_texcoords > 0) {
        scene.warnings.push_back(std::to_string(s.clamped_texcoords) +
                                 " faces had texture coordinates beyond one tile, clamped to the texture");
    }
    if (s.merged_colours > 0) {
        scene.warnings.push_back(std::to_string(s.merged_colours) + " colours merged into the 16 of the palette");
    }
    for (const CompiledModel& m : scene.models) {
        if (m.name.find(" part ") != std::string::npos && m.name.ends_with(" part 1")) {
            scene.warnings.push_back("model '" + m.name.substr(0, m.name.size() - 7) +
                                     "' split into several models (at most 1872 polygons and 5461 vertices each)");
        }
    }
}

void warn_of_unused_models(const std::vector<std::string>& unused, std::vector<std::string>& warnings) {
    if (unused.size() == 1) {
        warnings.push_back("model '" + unused[0] + "' is used by no node: left out");
    } else if (!unused.empty()) {
        constexpr std::size_t named = 5;
        std::string names;
        for (std::size_t i = 0; i < std::min(named, unused.size()); ++i) {
            names += (i == 0 ? "'" : ", '") + unused[i] + "'";
        }
        if (unused.size() > named) {
            names += " and " + std::to_string(unused.size() - named) + " more";
        }
        warnings.push_back(std::to_string(unused.size()) + " models are used by no node: left out (" + names + ")");
    }
}

}  // namespace

CompiledScene compile_scene(const SceneDescription& description) {
    CompiledScene scene;
    scene.file = description.file.string();
    scene.frames = description.frames;
    scene.transform = description.transform;
    scene.world_angles = description.world_angles;
    scene.painter = description.painter;
    scene.camera = description.camera;
    scene.camera_keys = with_first_key(KeyFrame{0, scene.camera.position, scene.camera.angles}, scene.camera.keys);

    TextureLibrary textures(scene.warnings);
    std::map<std::string, std::vector<int>> parts_of;
    WantedColours wanted;
    // Only models that a node uses are built, one at a time, and only as long as their records
    // fit the client memory; past it they are counted for the message, not kept.
    std::set<std::string> used;
    for (const NodeDescription& n : description.nodes) {
        used.insert(n.models.begin(), n.models.end());
    }
    std::vector<std::string> unused;
    ClientMemoryNeed models_need;
    models_need.models_only = true;
    for (const ModelDescription& d : description.models) {
        if (!used.contains(d.name)) {
            unused.push_back(d.name);
            continue;
        }
        const ImportedModel imported = import_model(d, textures);
        scene.warnings.insert(scene.warnings.end(), imported.mesh.warnings.begin(), imported.mesh.warnings.end());
        const PolygonMesh mesh = build_polygon_mesh(imported, textures.textures(), scene.statistics);
        std::vector<MeshPart> parts = split_mesh(mesh, d.depth_sort);
        std::vector<int>& indices = parts_of[d.name];
        for (std::size_t i = 0; i < parts.size(); ++i) {
            models_need.bytes += model_record_bytes(parts[i].records);
            models_need.models += 1;
            models_need.polygons += static_cast<int>(parts[i].records.polygons.size());
            models_need.vertices += static_cast<int>(parts[i].records.vertices.size());
            if (models_need.bytes > client_area::bytes) {
                continue;
            }
            CompiledModel model;
            model.name = parts.size() > 1 ? d.name + " part " + std::to_string(i + 1) : d.name;
            model.records = std::move(parts[i].records);
            model.polygon_textures = std::move(parts[i].polygon_textures);
            model.outline = d.outline;
            indices.push_back(static_cast<int>(scene.models.size()));
            scene.models.push_back(std::move(model));
            wanted.push_back(std::move(parts[i].wanted));
        }
    }
    if (models_need.bytes > client_area::bytes) {
        throw ClientMemoryShortage(scene.file, models_need);
    }
    warn_of_unused_models(unused, scene.warnings);

    const PaletteChoice palette = choose_scene_palette(description.palette, textures.textures(), wanted);
    scene.palette = palette.palette;
    scene.palette_used = palette.used;
    scene.statistics.merged_colours = palette.merged_colours;
    MappedTextures mapped =
        map_textures(textures.textures(), scene.palette, scene.palette_used, description.palette.dither);
    scene.textures = std::move(mapped.textures);
    scene.ems_pages = mapped.ems_pages;
    colour_polygons(scene.models, wanted, scene.palette, scene.palette_used);
    build_node_tree(description, parts_of, scene);
    summarise(scene);
    return scene;
}

CompiledScene load_scene(const std::filesystem::path& file) {
    return compile_scene(read_scene_file(file));
}

}  // namespace lumo3d::tools::scene
