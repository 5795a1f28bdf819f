#pragma once
// Pictures for textures, as RGBA dots: PNG (libpng), JPEG (libjpeg-turbo), TGA and BMP
// (stb_image), told apart by their first bytes (TGA, which has none, by its name). A picture's
// size is read from its header and checked before any of it is decoded, so that every texture
// loads within 256 MB: the file (at most 64 MB), its dots (at most 16,777,216 pixels, 64 MB
// as RGBA) and what the decoder needs besides (for a progressive JPEG, 6 bytes a pixel).
// Also the resampling of a picture to a texture's size.

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "tools/scene/quantise.hpp"

namespace lumo3d::tools::scene {

namespace picture_limit {
inline constexpr std::size_t file_bytes = 64 * 1024 * 1024;
inline constexpr std::uint64_t pixels = 4096 * 4096;
}  // namespace picture_limit

// Throws SceneError naming the file, for a file that is missing, unreadable, not a regular file,
// not a picture of these kinds, damaged, or larger than the limits.
DotPicture read_texture_picture(const std::filesystem::path& file);
// The same for a file's bytes; `file` names it in messages and tells a TGA file by its name.
DotPicture decode_texture_picture(std::string_view bytes, const std::filesystem::path& file);

// `width` x `height` dots, each the area-weighted mean of the source dots it covers (alpha
// weighting the colour, so see-through dots do not darken their neighbours).
DotPicture resample(const DotPicture& source, int width, int height);

}  // namespace lumo3d::tools::scene
