#pragma once
// The textures stage of the scene compiler. First each texture a model's materials name is
// loaded once, given its size in texels (the picture's own, scaled down to 256 x 256 at most,
// or the scene's `texture_size`) and its pages of expanded memory, and resampled to two dots a
// texel; then, once the palette is known, its dots are reduced to the palette and packed into
// texel bytes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/scene/compiled_scene.hpp"
#include "tools/scene/quantise.hpp"
#include "tools/scene/scene_error.hpp"

namespace lumo3d::tools::scene {

// A texture before the palette is known: its dots, two per texel.
struct PendingTexture {
    std::filesystem::path file;
    int width = 0, height = 0;  // texels
    bool transparent = false;
    std::uint16_t first_page = 0;
    DotPicture dots;
};

class TextureLibrary {
public:
    // Notes about scaled pictures go to `warnings`.
    explicit TextureLibrary(std::vector<std::string>& warnings) : m_warnings(warnings) {}

    // The index of the texture for `file` at `size` (none: the picture's own), loaded the first
    // time it is asked for. Throws SceneError at `place` for an unreadable picture, or for one
    // whose pages would pass the machine's expanded memory (before anything is resampled).
    int add(const std::filesystem::path& file, std::optional<std::array<int, 2>> size, bool transparent,
            const SourcePlace& place);

    const std::vector<PendingTexture>& textures() const { return m_textures; }

private:
    std::vector<std::string>& m_warnings;
    std::vector<PendingTexture> m_textures;
    std::uint16_t m_next_page = 0;  // the first page of the next texture
};

// The mean of a texture's opaque dots; `otherwise` when it has none.
Colour mean_colour(const PendingTexture& texture, Colour otherwise);

struct MappedTextures {
    std::vector<CompiledTexture> textures;
    std::uint16_t ems_pages = 0;  // for all of them, from logical page 0, with the window's reach
};

// Each texture's dots reduced to the palette's `used` entries, two to a texel byte.
MappedTextures map_textures(const std::vector<PendingTexture>& textures, const Palette& palette, int used, bool dither);

}  // namespace lumo3d::tools::scene
