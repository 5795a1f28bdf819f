#pragma once
// The palette stage of the scene compiler: the scene's 16 colours, given in the file or chosen
// from what the scene shows, each colour weighed by how much of the scene it covers: a flat
// polygon by its area, a texture's dots by the area of the faces it covers, shared out among
// them, each as often as nodes draw the model. A flat colour that covers a sixteenth of all of
// it, and always the one that covers most, is kept as it is (pinned), so that a large floor
// keeps its colour beside three textures; the rest are chosen by median cut and k-means. Then
// each flat polygon's colour byte on the palette.

#include <optional>
#include <vector>

#include "tools/scene/compiled_scene.hpp"
#include "tools/scene/scene_textures.hpp"

namespace lumo3d::tools::scene {

// Per model, per polygon: the colour it should show, none for a polygon filled with texels.
using WantedColours = std::vector<std::vector<std::optional<Colour>>>;

// What the scene shows, for an automatic palette.
struct PaletteSamples {
    std::vector<WeightedColour> flat;  // each flat colour with the area it covers
    std::vector<double> texture_area;  // by texture: the area of the faces it covers
};

PaletteChoice choose_scene_palette(const PaletteDescription& palette, const std::vector<PendingTexture>& textures,
                                   const PaletteSamples& samples);

// Each polygon with a wanted colour gets the frame byte that shows it best on the palette.
void colour_polygons(std::vector<CompiledModel>& models, const WantedColours& wanted, const Palette& palette, int used);

}  // namespace lumo3d::tools::scene
