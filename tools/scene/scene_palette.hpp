#pragma once
// The palette stage of the scene compiler: the scene's 16 colours, given in the file or chosen
// from what the scene shows (every opaque dot of its textures, and the colour every flat
// polygon should show), and each flat polygon's colour byte on it.

#include <optional>
#include <vector>

#include "tools/scene/compiled_scene.hpp"
#include "tools/scene/scene_textures.hpp"

namespace lumo3d::tools::scene {

// Per model, per polygon: the colour it should show, none for a polygon filled with texels.
using WantedColours = std::vector<std::vector<std::optional<Colour>>>;

PaletteChoice choose_scene_palette(const PaletteDescription& palette, const std::vector<PendingTexture>& textures,
                                   const WantedColours& wanted);

// Each polygon with a wanted colour gets the frame byte that shows it best on the palette.
void colour_polygons(std::vector<CompiledModel>& models, const WantedColours& wanted, const Palette& palette, int used);

}  // namespace lumo3d::tools::scene
