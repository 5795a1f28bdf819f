// The scene compiler: a scene file's description made ready for the service, stage by stage,
// each stage in a file of its own with its input and output:
//   model_import   each model as a mesh with its materials, textures loaded (scene_textures)
//   polygon_mesh   the mesh as service polygons over one array of points
//   polygon_join   pairs of triangles that make a flat quadrilateral drawn as it
//   seal           flat polygons under the opaque textured ones, against the dots textures leave
//   mesh_split     the polygons as models within the service's limits, in parts apart in space
//   scene_palette  the palette, and each flat polygon's colour byte on it
//   scene_textures the textures reduced to the palette, as texel bytes in their pages
//   node_tree      the nodes over the models

#include <algorithm>
#include <map>
#include <set>

#include "tools/scene/client_memory.hpp"
#include "tools/scene/flat_light.hpp"
#include "tools/scene/mesh_split.hpp"
#include "tools/scene/model_import.hpp"
#include "tools/scene/node_tree.hpp"
#include "tools/scene/polygon_join.hpp"
#include "tools/scene/polygon_mesh.hpp"
#include "tools/scene/scene_file.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_palette.hpp"
#include "tools/scene/scene_textures.hpp"
#include "tools/scene/seal.hpp"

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

// What a part shows, for the palette: each flat polygon its colour over its area, each textured
// one its texture over its area; as many times as nodes draw the model. Faces lit by a light of
// the world or the camera come later, from the node tree (add_lit_samples).
void add_palette_samples(const MeshPart& part, int uses, PaletteSamples& samples) {
    std::size_t next_lit = 0;
    for (std::size_t k = 0; k < part.wanted.size(); ++k) {
        const double area = part.areas[k] * uses;
        const int texture = part.polygon_textures[k];
        if (next_lit < part.lit.size() && part.lit[next_lit].polygon == k) {
            ++next_lit;
        } else if (texture >= 0 && !part.wanted[k]) {
            if (samples.texture_area.size() <= static_cast<std::size_t>(texture)) {
                samples.texture_area.resize(static_cast<std::size_t>(texture) + 1, 0);
            }
            samples.texture_area[static_cast<std::size_t>(texture)] += area;
        } else if (part.wanted[k]) {
            samples.flat.push_back(WeightedColour{*part.wanted[k], area});
        }
    }
}

// What the faces lit by a light of the world or the camera show, for the palette: each face at
// eight frames spread over the animation, turned as its node turns there (in floating point, as
// function 12 turns), over its area.
void add_lit_samples(const CompiledScene& scene, PaletteSamples& samples) {
    constexpr std::int32_t most_frames = 8;
    const std::int32_t count = std::min(scene.frames, most_frames);
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t frame = scene.frames * k / count;
        // Each node's axes into the axes of the root nodes; parents come before their children.
        std::vector<Rotation> to_roots(scene.nodes.size());
        for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
            const CompiledNode& node = scene.nodes[n];
            const Rotation own = rotation_of(angles_at(node, frame));
            to_roots[n] = node.parent < 0 ? own : product(own, to_roots[static_cast<std::size_t>(node.parent)]);
        }
        Rotation to_view = transposed(rotation_of(camera_angles_at(scene, frame)));
        if (scene.transform == TransformForm::two_stage) {
            to_view = product(rotation_of(scene.world_angles), to_view);
        }
        for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
            for (const int m : scene.nodes[n].models) {
                const CompiledModel& model = scene.models[static_cast<std::size_t>(m)];
                // The light of the world turns with the world's rotation: only the nodes' own
                // turns move a face against it.
                const Rotation to_light =
                    model.light == LightKind::camera ? product(to_roots[n], to_view) : to_roots[n];
                for (const LitPolygon& p : model.lit) {
                    const Vector3& normal = model.records.polygons[p.polygon].normal;
                    const std::array<double, 3> turned_normal = turned(
                        {static_cast<double>(normal.x), static_cast<double>(normal.y), static_cast<double>(normal.z)},
                        to_light);
                    const double facing = facing_light(turned_normal[0], turned_normal[1], turned_normal[2]);
                    samples.flat.push_back(WeightedColour{lit_colour(p.colour, model.shade, facing), p.area / count});
                }
            }
        }
    }
}

bool any_seal(const CompiledScene& scene) {
    return std::any_of(scene.models.begin(), scene.models.end(), [](const CompiledModel& m) { return m.seal; });
}

CompiledScene compile_stages(const SceneDescription& description) {
    CompiledScene scene;
    scene.file = description.file.string();
    scene.frames = description.frames;
    scene.transform = description.transform;
    scene.world_angles = description.world_angles;
    scene.painter = description.painter;
    scene.camera = description.camera;
    scene.camera_keys = with_first_key(KeyFrame{0, scene.camera.position, scene.camera.angles}, scene.camera.keys);

    TextureLibrary textures(scene.warnings);
    std::map<std::string, ModelPieces> pieces_of;
    WantedColours wanted;
    PaletteSamples samples;
    // Only models that a node uses are built, one at a time, and only as long as their records
    // fit the client memory; past it they are counted for the message, not kept.
    std::map<std::string, int> uses;  // the nodes that draw each model
    for (const NodeDescription& n : description.nodes) {
        for (const std::string& m : n.models) {
            ++uses[m];
        }
    }
    std::vector<std::string> unused;
    ClientMemoryNeed models_need;
    models_need.models_only = true;
    for (const ModelDescription& d : description.models) {
        if (!uses.contains(d.name)) {
            unused.push_back(d.name);
            continue;
        }
        const ImportedModel imported = import_model(d, textures);
        scene.warnings.insert(scene.warnings.end(), imported.mesh.warnings.begin(), imported.mesh.warnings.end());
        PolygonMesh mesh = build_polygon_mesh(imported, textures.textures(), scene.statistics);
        if (d.join && !d.outline) {
            scene.statistics.joined_triangles += join_coplanar_triangles(mesh);
        }
        if (d.seal && !d.outline) {
            seal_textured_polygons(mesh, textures.textures());
        }
        std::vector<MeshPart> parts = split_mesh(mesh, d.depth_sort);
        ModelPieces& pieces = pieces_of[d.name];
        pieces.split = parts.size() > 1;
        if (pieces.split) {
            scene.warnings.push_back("model '" + d.name + "' split into " + std::to_string(parts.size()) +
                                     " parts that lie apart, each drawn by a node of its own (a model holds at most " +
                                     "1872 polygons and 5461 vertices)");
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            MeshPart& part = parts[i];
            for (const client::ModelDescription* records : {&part.seal, &part.records}) {
                if (!records->polygons.empty()) {
                    models_need.bytes += model_record_bytes(*records);
                    models_need.models += 1;
                    models_need.polygons += static_cast<int>(records->polygons.size());
                    models_need.vertices += static_cast<int>(records->vertices.size());
                }
            }
            if (models_need.bytes > client_area::bytes) {
                continue;
            }
            const std::string name = pieces.split ? d.name + " part " + std::to_string(i + 1) : d.name;
            std::vector<int>& piece = pieces.pieces.emplace_back();
            if (!part.seal.polygons.empty()) {
                CompiledModel seal;
                seal.name = name + " seal";
                seal.records = std::move(part.seal);
                seal.polygon_textures.assign(seal.records.polygons.size(), -1);
                seal.seal = true;
                piece.push_back(static_cast<int>(scene.models.size()));
                scene.models.push_back(std::move(seal));
                wanted.emplace_back(part.seal_colours.begin(), part.seal_colours.end());
            }
            add_palette_samples(part, uses[d.name], samples);
            CompiledModel model;
            model.name = name;
            model.records = std::move(part.records);
            model.polygon_textures = std::move(part.polygon_textures);
            model.outline = d.outline;
            model.shade = d.shade;
            model.light = d.light;
            model.lit = std::move(part.lit);
            piece.push_back(static_cast<int>(scene.models.size()));
            scene.models.push_back(std::move(model));
            wanted.push_back(std::move(part.wanted));
        }
    }
    if (models_need.bytes > client_area::bytes) {
        throw ClientMemoryShortage(scene.file, models_need);
    }
    warn_of_unused_models(unused, scene.warnings);

    build_node_tree(description, pieces_of, scene);
    add_lit_samples(scene, samples);
    // The seals' colours come from the textures, which are in the samples already.
    const PaletteChoice palette = choose_scene_palette(description.palette, textures.textures(), samples);
    scene.palette = palette.palette;
    scene.palette_used = palette.used;
    scene.statistics.merged_colours = palette.merged_colours;
    MappedTextures mapped =
        map_textures(textures.textures(), scene.palette, scene.palette_used, description.palette.dither);
    scene.textures = std::move(mapped.textures);
    scene.ems_pages = mapped.ems_pages;
    colour_polygons(scene.models, wanted, scene.palette, scene.palette_used);
    give_each_node_its_lit_models(scene);
    summarise(scene);
    return scene;
}

}  // namespace

CompiledScene compile_scene(const SceneDescription& description) {
    // A scene that fits the client memory without the seal but not with it is built without it:
    // the dots it would fill are a lesser loss than the scene.
    bool sealed = false;
    try {
        CompiledScene scene = compile_stages(description);
        sealed = any_seal(scene);
        if (!sealed || measure_client_memory(scene).bytes <= client_area::bytes) {
            return scene;
        }
    } catch (const ClientMemoryShortage&) {
        sealed = std::any_of(description.models.begin(), description.models.end(),
                             [](const ModelDescription& m) { return m.seal; });
        if (!sealed) {
            throw;
        }
    }
    SceneDescription unsealed = description;
    for (ModelDescription& m : unsealed.models) {
        m.seal = false;
    }
    CompiledScene scene = compile_stages(unsealed);
    scene.warnings.push_back("the seal against pinholes is left out: the scene fits the client memory only without it");
    return scene;
}

// The description read here is a temporary that lives until the whole expression is done, long
// enough for the compiler's reference to it.
CompiledScene load_scene(const std::filesystem::path& file) {
    return compile_scene(read_scene_file(file));
}

}  // namespace lumo3d::tools::scene
