#include "tools/scene/scene_textures.hpp"

#include <algorithm>
#include <cmath>

#include "tools/scene/texture_image.hpp"

namespace lumo3d::tools::scene {

namespace {

bool all_see_through(const DotPicture& picture) {
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) {
        if (picture.rgba[i] >= 128) {
            return false;
        }
    }
    return true;
}

}  // namespace

int TextureLibrary::add(const std::filesystem::path& file, std::optional<std::array<int, 2>> size, bool transparent,
                        const SourcePlace& place) {
    for (std::size_t i = 0; i < m_textures.size(); ++i) {
        const PendingTexture& t = m_textures[i];
        if (t.file == file && t.transparent == transparent &&
            (!size || ((*size)[0] == t.width && (*size)[1] == t.height))) {
            return static_cast<int>(i);
        }
    }
    DotPicture picture = [&] {
        try {
            return read_texture_picture(file);
        } catch (const SceneError& error) {
            throw SceneError(place, error.what());
        }
    }();
    // A picture that is see-through all over, drawn opaque, shows whatever colours its clear
    // pixels happen to hold: almost always a model that should have been marked transparent.
    if (!transparent && all_see_through(picture)) {
        m_warnings.push_back(SceneError(place, file.string() +
                                                   ": every pixel of the texture is see-through (alpha below 128), "
                                                   "but the model is not transparent: its clear pixels' colours are "
                                                   "drawn (set transparent = true to see through it)")
                                 .what());
    }
    PendingTexture t;
    t.file = file;
    t.transparent = transparent;
    if (size) {
        t.width = (*size)[0];
        t.height = (*size)[1];
    } else {
        t.width = picture.width;
        t.height = picture.height;
        if (t.width > limit::texture_side || t.height > limit::texture_side) {
            const double f = static_cast<double>(limit::texture_side) / std::max(t.width, t.height);
            t.width = std::max(1, static_cast<int>(std::lround(t.width * f)));
            t.height = std::max(1, static_cast<int>(std::lround(t.height * f)));
            m_warnings.push_back(file.string() + ": " + std::to_string(picture.width) + " x " +
                                 std::to_string(picture.height) + " pixels scaled to " + std::to_string(t.width) +
                                 " x " + std::to_string(t.height) +
                                 " texels (a texture has at most 256 x 256; set texture_size to choose)");
        }
    }
    // Its pages follow from its size alone, so a scene past expanded memory is refused here,
    // before this texture or any other is resampled or quantised.
    t.first_page = m_next_page;
    if (t.first_page + limit::texture_pages > limit::ems_pages) {
        throw SceneError(place, "the textures need " + std::to_string(t.first_page + limit::texture_pages) +
                                    " pages of expanded memory and the machine has 256 (4 MB): use fewer "
                                    "textures or a smaller texture_size");
    }
    m_next_page = static_cast<std::uint16_t>(t.first_page + limit::pages_of_texture(t.width, t.height));
    t.dots = resample(picture, 2 * t.width, t.height);
    m_textures.push_back(std::move(t));
    return static_cast<int>(m_textures.size()) - 1;
}

Colour mean_colour(const PendingTexture& texture, Colour otherwise) {
    double sum[3] = {0, 0, 0};
    double count = 0;
    const std::vector<std::uint8_t>& rgba = texture.dots.rgba;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        if (rgba[i + 3] >= 128) {
            for (std::size_t c = 0; c < 3; ++c) {
                sum[c] += rgba[i + c];
            }
            count += 1;
        }
    }
    if (count == 0) {
        return otherwise;
    }
    const auto part = [&](std::size_t c) { return static_cast<std::uint8_t>(std::lround(sum[c] / count)); };
    return Colour{part(0), part(1), part(2)};
}

MappedTextures map_textures(const std::vector<PendingTexture>& textures, const Palette& palette, int used,
                            bool dither) {
    MappedTextures mapped;
    for (const PendingTexture& t : textures) {
        CompiledTexture c;
        c.source = t.file.string();
        c.width = t.width;
        c.height = t.height;
        c.transparent = t.transparent;
        c.first_page = t.first_page;
        const std::vector<std::uint8_t> dots = map_to_palette(t.dots, palette, used, dither, t.transparent);
        c.texels.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height));
        for (std::size_t i = 0; i < c.texels.size(); ++i) {
            const std::uint8_t left = dots[2 * i], right = dots[2 * i + 1];
            // A see-through texel must be 0 as a whole: one dot of 0 beside a colour is drawn.
            c.texels[i] =
                t.transparent && (left == 0 || right == 0) ? 0 : static_cast<std::uint8_t>(left | (right << 4));
        }
        mapped.ems_pages =
            static_cast<std::uint16_t>(std::max<int>(mapped.ems_pages, c.first_page + limit::texture_pages));
        mapped.textures.push_back(std::move(c));
    }
    return mapped;
}

}  // namespace lumo3d::tools::scene
