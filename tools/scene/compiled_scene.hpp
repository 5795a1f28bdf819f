#pragma once
// A scene made ready for the service: every model as the records the client builders lay out
// (vertices in 16-bit model units, polygons with their normals, reference points and colour
// bytes, meshes split to the service's limits), textures reduced to the palette and given their
// expanded-memory pages, and the node tree with its animation. Nothing here depends on where in
// client memory the records will go; scene_machine.hpp builds them into a machine.

#include <cstdint>
#include <string>
#include <vector>

#include "client/record_builder.hpp"
#include "tools/scene/quantise.hpp"
#include "tools/scene/scene_description.hpp"

namespace lumo3d::tools::scene {

// The service's limits, and where they come from.
namespace limit {
// Arrays must not cross the end of their 64 KB segment: the polygon array (35 bytes a polygon)
// and the view-space vertex buffer (12 bytes a vertex) bound one model.
inline constexpr int polygons_per_model = client::model_limit::polygons;  // 1872
inline constexpr int vertices_per_model = client::model_limit::vertices;  // 5461
inline constexpr int models_per_node = 3;
inline constexpr int nodes = client::model_limit::environment_nodes;  // the node list buffer, 4 bytes a node
inline constexpr int textured_vertices = 4;
inline constexpr int flat_vertices = 10;
// An OutlineEntry holds five points: four corners and the one more that cutting at the near
// plane can add. A polygon with more would not be recorded, so outline models keep four.
inline constexpr int outline_vertices = 4;
inline constexpr int texture_side = 256;  // texture coordinates are bytes
inline constexpr int ems_page_bytes = 16384;
inline constexpr int texture_pages = 4;  // a texture's window: four pages, mapped together
inline constexpr int ems_pages = 256;    // the machine's expanded memory: 4 MB

// The pages a texture of `width` x `height` texels fills.
constexpr int pages_of_texture(int width, int height) {
    return (width * height + ems_page_bytes - 1) / ems_page_bytes;
}
}  // namespace limit

struct CompiledTexture {
    std::string source;  // the PNG file
    int width = 0;       // texels in a row
    int height = 0;
    bool transparent = false;
    std::uint16_t first_page = 0;
    std::vector<std::uint8_t> texels;  // width * height bytes, two dots each (low nibble left)
};

// A flat polygon lit by a light that does not turn with its model: coloured anew every frame.
struct LitPolygon {
    std::uint16_t polygon = 0;  // in the model's records
    Colour colour;              // unlit
    double area = 0;            // in square model units, for the palette
};

struct CompiledModel {
    std::string name;  // the model's name in the file, with the part number of a split mesh
    client::ModelDescription records;
    std::vector<int> polygon_textures;  // per polygon: index into CompiledScene::textures, -1 = flat
    // Outline mode: drawn as its visible polygons' edges on the display planes, each polygon's in
    // its colour byte (for a textured face, the texture's mean colour), never filled.
    bool outline = false;
    // A seal: flat polygons under the textured ones of the next model, in the mean colour of
    // their texels, so that no dot the texture filler leaves shows the background (seal.hpp).
    bool seal = false;
    // Its `shade` and where its light stays (flat_light.hpp); `lit` lists the polygons the scene
    // machine colours every frame, for a light of the world or the camera.
    double shade = 0;
    LightKind light = LightKind::model;
    std::vector<LitPolygon> lit;
};

struct CompiledNode {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    std::vector<int> models;  // into CompiledScene::models, at most three
    bool depth_sort = false;
    Triple centre_offset{};
    // Animation: the placement at frame 0, key frames (the first at frame 0), a spin.
    std::vector<KeyFrame> keys;
    Triple spin{};
    bool split_part = false;  // a child the tool added, at its parent's origin, for a piece of a model
    // A node of one outline-mode model: function 0 passes it by (its draw_gate is closed), and
    // the outline pass draws it after the frame is on the display planes.
    bool outline = false;
};

struct SceneStatistics {
    int dropped_polygons = 0;   // degenerate faces (fewer than three distinct points, no area)
    int split_faces = 0;        // faces that became more than one polygon
    int clamped_texcoords = 0;  // faces whose texture coordinates left 0..1
    int merged_colours = 0;
    int joined_triangles = 0;  // pairs of triangles drawn as the flat quadrilateral they make
};

struct CompiledScene {
    std::string file;
    std::int32_t frames = 1;
    TransformForm transform = TransformForm::two_stage;
    Triple world_angles{};
    bool painter = true;
    CameraDescription camera;
    std::vector<KeyFrame> camera_keys;  // the first at frame 0, as a node's
    Palette palette{};
    int palette_used = 0;
    std::vector<CompiledTexture> textures;
    std::uint16_t ems_pages = 0;  // for all textures, from logical page 0
    std::vector<CompiledModel> models;
    std::vector<CompiledNode> nodes;  // parents before children
    std::vector<int> roots;
    SceneStatistics statistics;
    std::vector<std::string> warnings;

    int polygon_count() const;
    int outline_model_count() const;
    int vertex_count() const;
};

// The keys of a node or of the camera, the first at frame 0: `first` (its own placement) unless
// a key gives frame 0.
std::vector<KeyFrame> with_first_key(const KeyFrame& first, const std::vector<KeyFrame>& keys);
// Placement of a node at a frame: key frames interpolated in fixed point (truncating), held after
// the last, the spin added; angles in angle units.
Triple position_at(const CompiledNode& node, std::int32_t frame);
Triple angles_at(const CompiledNode& node, std::int32_t frame);
// The camera at a frame, from its key frames as a node's (it has no spin).
Triple camera_position_at(const CompiledScene& scene, std::int32_t frame);
Triple camera_angles_at(const CompiledScene& scene, std::int32_t frame);
// Whole degrees 0..359 for function 12, rounded to nearest.
std::int16_t whole_degrees(std::int32_t angle_units);

}  // namespace lumo3d::tools::scene
