#pragma once
// What a scene file says, read and checked but not yet turned into service records: the camera,
// the palette, the models and the node tree with its animation. Angles are kept in sixteenths of
// a degree and positions in whole model units, so that animation is interpolated in fixed point
// and every frame comes out the same on every host.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/scene/scene_error.hpp"

namespace lumo3d::tools::scene {

// Sixteenths of a degree: the service turns by whole degrees (function 12), the file may give
// fractions, and animation adds them up exactly.
inline constexpr std::int32_t angle_units_per_degree = 16;

using Triple = std::array<std::int32_t, 3>;  // x, y, z in model units, or angles about X, Y, Z

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0;  // 0..255
    bool operator==(const Colour&) const = default;
};

struct KeyFrame {
    std::int32_t frame = 0;
    Triple position{};
    Triple angles{};  // angle units
};

struct CameraDescription {
    Triple position{0, 0, 0};
    Triple angles{0, 0, 0};  // angle units
    std::int16_t projection_scale = 300;
    std::int16_t depth_offset = 0;
    std::int16_t near_distance = 20;
    std::int32_t far_distance = 100000;
    std::optional<std::array<std::int16_t, 4>> clip_window;  // left, top, right, bottom
    std::vector<KeyFrame> keys;                              // in frame order, as a node's
};

struct PaletteDescription {
    bool automatic = true;
    std::vector<Colour> colours;  // given ones (at most 16), or the background first when automatic
    bool dither = true;           // Floyd-Steinberg dithering of textures
};

enum class ShapeKind : std::uint8_t { cube, plane, sphere, torus };

struct ShapeDescription {
    ShapeKind kind = ShapeKind::cube;
    std::array<double, 3> size{100, 100, 100};  // cube edges; plane width and depth (size[0], size[2])
    double radius = 50;                         // sphere; torus ring
    double tube = 15;                           // torus
    int segments = 12;                          // around
    int rings = 8;                              // sphere bands, torus tube segments
    bool inside = false;                        // faces turned inward: a room seen from within
};

struct MaterialOverride {
    std::optional<Colour> colour;
    std::optional<std::filesystem::path> texture;
    std::optional<std::array<int, 2>> texture_size;  // texels
    bool transparent = false;
};

// Where the light of `shade` stays: fixed in the world (the axes of the root nodes' positions),
// fixed to the camera, or turning with the model (its own axes).
enum class LightKind : std::uint8_t { world, camera, model };

// Where a model's origin lies: the middle of its bounding box, or where its file has it.
enum class ModelOrigin : std::uint8_t { centre, file };

struct ModelDescription {
    std::string name;
    SourcePlace place;
    std::optional<std::filesystem::path> obj;  // else `shape`
    ShapeDescription shape;
    std::optional<double> scale;        // none = fit
    double fit_size = 100;              // with fit: the largest coordinate becomes this many units
    std::optional<ModelOrigin> origin;  // none: the centre with fit, the file's origin with a scale
    bool depth_sort = true;
    bool outline = false;  // drawn as the outlines of its visible polygons, not filled
    bool seal = true;      // flat polygons under its opaque textured ones (seal.hpp)
    bool join = true;      // pairs of triangles that make a flat quadrilateral drawn as it
    double shade = 0;      // flat colours lit by a fixed light: 0 none, 1 full
    LightKind light = LightKind::world;
    MaterialOverride material;  // for shapes, and for OBJ materials without colour or texture
};

struct NodeDescription {
    std::string name;
    SourcePlace place;
    std::optional<std::string> parent;
    Triple position{};
    Triple angles{};  // angle units
    Triple centre_offset{};
    bool depth_sort = false;
    std::vector<std::string> models;  // at most three
    Triple spin{};                    // angle units per frame
    std::vector<KeyFrame> keys;       // in frame order
};

enum class TransformForm : std::uint8_t { camera, two_stage };  // function 50 or 52

struct SceneDescription {
    std::filesystem::path file;
    std::int32_t frames = 1;
    TransformForm transform = TransformForm::two_stage;
    Triple world_angles{};  // angle units, for function 52's world_rotation
    bool painter = true;    // far-to-near order of the whole scene
    CameraDescription camera;
    PaletteDescription palette;
    std::vector<ModelDescription> models;
    std::vector<NodeDescription> nodes;  // parents before their children, roots in file order
};

}  // namespace lumo3d::tools::scene
