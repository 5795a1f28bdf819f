#pragma once
// Colours for a 16-colour screen whose palette has 4-bit levels per channel (the level shown as
// level x 17): choosing the palette from what a scene shows, and mapping pictures and flat
// colours onto it.
//
// The palette is chosen by median cut over the weighted samples, refined by k-means (Lloyd's
// iterations), each colour then taken to the nearest 4-bit levels; pictures are mapped to the
// nearest colour, optionally with Floyd-Steinberg error diffusion. Distances weigh green over
// red over blue (2, 4, 3), a cheap stand-in for what the eye sees.

#include <array>
#include <cstdint>
#include <vector>

#include "tools/scene/scene_description.hpp"

namespace lumo3d::tools::scene {

// 4-bit levels (0..15) of red, green and blue.
struct PaletteEntry {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const PaletteEntry&) const = default;
};
using Palette = std::array<PaletteEntry, 16>;

struct WeightedColour {
    Colour colour;
    double weight = 1;
};

PaletteEntry to_levels(Colour c);
Colour shown_colour(PaletteEntry e);  // level x 17

struct PaletteChoice {
    Palette palette{};
    int used = 0;            // entries that hold a chosen colour
    int merged_colours = 0;  // distinct given colours that share an entry with another
};

// Entry 0 is `background`, the next ones each of `pinned` (at most 15), and the rest are chosen
// from `samples`.
PaletteChoice choose_palette(Colour background, const std::vector<WeightedColour>& samples,
                             const std::vector<Colour>& pinned = {});

// RGBA dots, rows from the top, mapped to palette entries. Dots with alpha below 128 become
// entry 0 when `transparent`, and opaque dots then avoid entry 0 (texel 0 is see-through).
struct DotPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4
};
std::vector<std::uint8_t> map_to_palette(const DotPicture& picture, const Palette& palette, int used, bool dither,
                                         bool transparent);

// The frame byte for a flat colour: two dots (low nibble left), one entry or the pair of entries
// whose mix comes nearest.
std::uint8_t flat_colour_byte(Colour c, const Palette& palette, int used);

}  // namespace lumo3d::tools::scene
