#include "tools/scene/scene_palette.hpp"

#include <algorithm>

namespace lumo3d::tools::scene {

PaletteChoice choose_scene_palette(const PaletteDescription& p, const std::vector<PendingTexture>& textures,
                                   const WantedColours& wanted) {
    if (!p.automatic) {
        PaletteChoice given;
        for (std::size_t i = 0; i < p.colours.size(); ++i) {
            given.palette[i] = to_levels(p.colours[i]);
        }
        given.used = static_cast<int>(p.colours.size());
        return given;
    }
    std::vector<WeightedColour> samples;
    double texture_dots = 0;
    for (const PendingTexture& t : textures) {
        const std::vector<std::uint8_t>& rgba = t.dots.rgba;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            if (rgba[i + 3] >= 128) {
                samples.push_back(WeightedColour{Colour{rgba[i], rgba[i + 1], rgba[i + 2]}, 1});
                texture_dots += 1;
            }
        }
    }
    // A flat polygon covers many dots: each weighs as much as a good part of a texture.
    const double flat_weight = std::max(32.0, texture_dots / 256);
    for (const std::vector<std::optional<Colour>>& colours : wanted) {
        for (const std::optional<Colour>& c : colours) {
            if (c) {
                samples.push_back(WeightedColour{*c, flat_weight});
            }
        }
    }
    const Colour background = p.colours.empty() ? Colour{0, 0, 0} : p.colours.front();
    return choose_palette(background, samples);
}

void colour_polygons(std::vector<CompiledModel>& models, const WantedColours& wanted, const Palette& palette,
                     int used) {
    for (std::size_t m = 0; m < models.size(); ++m) {
        std::vector<client::PolygonDescription>& polygons = models[m].records.polygons;
        for (std::size_t k = 0; k < wanted[m].size(); ++k) {
            if (wanted[m][k]) {
                polygons[k].colour = static_cast<std::int8_t>(flat_colour_byte(*wanted[m][k], palette, used));
            }
        }
    }
}

}  // namespace lumo3d::tools::scene
