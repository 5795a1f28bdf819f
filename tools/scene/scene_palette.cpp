#include "tools/scene/scene_palette.hpp"

#include <algorithm>
#include <map>

namespace lumo3d::tools::scene {

namespace {

// The share of all the scene shows that makes a flat colour pinned, and the most pinned.
constexpr double pinned_share = 1.0 / 16;
constexpr std::size_t most_pinned = 8;

// The flat colours to keep as they are: the one covering most, and any covering a sixteenth.
std::vector<Colour> pinned_colours(const std::vector<WeightedColour>& flat, double total) {
    std::map<std::array<std::uint8_t, 3>, double> covered;
    for (const WeightedColour& w : flat) {
        const PaletteEntry e = to_levels(w.colour);
        covered[{e.red, e.green, e.blue}] += w.weight;
    }
    std::vector<std::pair<double, Colour>> by_cover;
    for (const auto& [levels, weight] : covered) {
        by_cover.push_back({weight, shown_colour(PaletteEntry{levels[0], levels[1], levels[2]})});
    }
    std::stable_sort(by_cover.begin(), by_cover.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Colour> pinned;
    for (const auto& [weight, colour] : by_cover) {
        if (pinned.size() < most_pinned && (pinned.empty() || weight >= pinned_share * total)) {
            pinned.push_back(colour);
        }
    }
    return pinned;
}

}  // namespace

PaletteChoice choose_scene_palette(const PaletteDescription& p, const std::vector<PendingTexture>& textures,
                                   const PaletteSamples& scene) {
    if (!p.automatic) {
        PaletteChoice given;
        for (std::size_t i = 0; i < p.colours.size(); ++i) {
            given.palette[i] = to_levels(p.colours[i]);
        }
        given.used = static_cast<int>(p.colours.size());
        return given;
    }
    std::vector<WeightedColour> samples;
    double total = 0;
    for (std::size_t t = 0; t < textures.size(); ++t) {
        const std::vector<std::uint8_t>& rgba = textures[t].dots.rgba;
        std::size_t opaque = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            opaque += rgba[i + 3] >= 128 ? 1 : 0;
        }
        const double area = t < scene.texture_area.size() ? scene.texture_area[t] : 0;
        if (opaque == 0 || area <= 0) {
            continue;
        }
        const double weight = area / static_cast<double>(opaque);
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            if (rgba[i + 3] >= 128) {
                samples.push_back(WeightedColour{Colour{rgba[i], rgba[i + 1], rgba[i + 2]}, weight});
            }
        }
        total += area;
    }
    for (const WeightedColour& w : scene.flat) {
        samples.push_back(w);
        total += w.weight;
    }
    const Colour background = p.colours.empty() ? Colour{0, 0, 0} : p.colours.front();
    return choose_palette(background, samples, pinned_colours(scene.flat, total));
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
