#pragma once
// One decoder a kind of picture, each the library's simplest whole-picture call: the size from
// the header first, handed to `check_size` (which throws to refuse it), then the dots as RGBA.
// Each throws PictureError with the decoder's reason for a damaged file.

#include <functional>
#include <stdexcept>
#include <string_view>

#include "tools/scene/quantise.hpp"

namespace lumo3d::tools::scene {

class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using SizeCheck = std::function<void(std::uint32_t width, std::uint32_t height)>;

DotPicture decode_png(std::string_view bytes, const SizeCheck& check_size);
DotPicture decode_jpeg(std::string_view bytes, const SizeCheck& check_size);
// TGA and BMP.
DotPicture decode_stb_picture(std::string_view bytes, const SizeCheck& check_size);

}  // namespace lumo3d::tools::scene
