#pragma once
// PNG pictures for textures (libpng), as RGBA dots, and their resampling to a texture's size.

#include <filesystem>

#include "tools/scene/quantise.hpp"

namespace lumo3d::tools::scene {

// Throws SceneError for a file that is missing, unreadable or not a PNG.
DotPicture read_png_rgba(const std::filesystem::path& file);

// `width` x `height` dots, each the area-weighted mean of the source dots it covers (alpha
// weighting the colour, so see-through dots do not darken their neighbours).
DotPicture resample(const DotPicture& source, int width, int height);

}  // namespace lumo3d::tools::scene
