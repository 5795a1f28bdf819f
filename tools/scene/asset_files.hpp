#pragma once
// The files `lumo3d convert` writes for a PC-9801 program to load without a parser
// (docs/asset-format.md gives every field's offset):
//   SCENE.L3M  the records, laid out as they lie in memory from a paragraph boundary, with the
//              table of the far pointers among them to relocate to the segment they are loaded
//              at, the node records and the animation of every frame;
//   SCENE.L3T  the textures as expanded-memory pages of 16 KB;
//   SCENE.L3P  the 16 palette entries.
// Each opens with an 8-byte magic, a version and its own size, all little-endian; a reader
// checks these and every count and offset against the file's size before it takes anything,
// and the records against what the service will do with them, by the rules that DEMO.COM
// follows too (sdk/assets/asset_rules.h).

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/scene/compiled_scene.hpp"

namespace lumo3d::tools::scene {

inline constexpr std::uint16_t asset_version = 1;
inline constexpr const char* model_file_name = "SCENE.L3M";
inline constexpr const char* texture_file_name = "SCENE.L3T";
inline constexpr const char* palette_file_name = "SCENE.L3P";
// The largest files a PC-9801 program takes: a model file of 32 MB (a DOS partition's most),
// the 2048 pages of EMS 4.0, the 16 palette entries.
inline constexpr std::size_t largest_model_file = std::size_t{32} << 20;
inline constexpr std::size_t largest_texture_file = 16 + std::size_t{2048} * 16384;
inline constexpr std::size_t palette_file_bytes = 16 + 16 * 3;

// A file that is not what it claims: the message says what is wrong.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace model_asset_flag {
inline constexpr std::uint16_t two_stage = 0x0001;    // function 52; else the camera form, 50
inline constexpr std::uint16_t clip_window = 0x0002;  // function 19 with the clip window
}  // namespace model_asset_flag

// One node in one frame: where function 12's rotation and the position go.
struct NodePlacement {
    std::array<std::int32_t, 3> position{};
    std::array<std::int16_t, 3> degrees{};
    bool operator==(const NodePlacement&) const = default;
};

struct ModelAsset {
    std::uint32_t image_memory_bytes = 0;  // the image in memory; past the file's bytes it is zero
    std::uint16_t flags = 0;
    std::uint32_t scene = 0;  // image offsets of the records, on paragraph boundaries
    std::uint32_t environment = 0;
    std::uint32_t camera_matrix = 0;
    std::int16_t projection_scale = 0;
    std::int16_t depth_offset = 0;
    std::int16_t near_distance = 0;
    std::int32_t far_distance = 0;
    std::array<std::int16_t, 4> clip_window{};
    std::array<std::int16_t, 3> world_degrees{};
    std::array<std::int16_t, 3> camera_degrees{};
    std::array<std::int32_t, 3> camera_position{};
    std::uint16_t ems_pages = 0;
    std::vector<std::uint32_t> nodes;        // image offset of each node record
    std::vector<std::uint32_t> relocations;  // image offset of each far pointer's segment word
    std::uint16_t frames = 0;
    std::vector<NodePlacement> animation;  // frames x nodes, frame by frame
    std::vector<std::uint8_t> image;       // the records with segments relative to the image's start
    bool operator==(const ModelAsset&) const = default;
};

struct TextureAsset {
    std::vector<std::uint8_t> pages;  // 16 KB a page, logical page 0 first
    bool operator==(const TextureAsset&) const = default;
};

struct PaletteAsset {
    Palette entries{};
    bool operator==(const PaletteAsset&) const = default;
};

struct SceneAssets {
    ModelAsset model;
    TextureAsset textures;
    PaletteAsset palette;
};

// The scene's records built twice at two different segments: the far pointers among them are
// the words that differ by the distance. Throws SceneError when the records do not fit.
SceneAssets convert_scene(const CompiledScene& scene);

std::vector<std::uint8_t> encode_model(const ModelAsset& model);
std::vector<std::uint8_t> encode_textures(const TextureAsset& textures);
std::vector<std::uint8_t> encode_palette(const PaletteAsset& palette);
// Throw AssetError for a foreign, truncated or inconsistent file.
ModelAsset decode_model(std::span<const std::uint8_t> file);
TextureAsset decode_textures(std::span<const std::uint8_t> file);
PaletteAsset decode_palette(std::span<const std::uint8_t> file);
// The texture file as the textures of `model`: the pages its textures take, then the size.
void check_textures_of(std::span<const std::uint8_t> textures, const ModelAsset& model);

}  // namespace lumo3d::tools::scene
