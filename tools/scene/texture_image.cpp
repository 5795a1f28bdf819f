#include "tools/scene/texture_image.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "tools/input_file.hpp"
#include "tools/printable_text.hpp"
#include "tools/scene/picture_decoders.hpp"
#include "tools/scene/scene_error.hpp"

namespace lumo3d::tools::scene {

namespace {

constexpr InputKind texture_input{"texture", picture_limit::file_bytes, InputSource::regular_file};

enum class PictureKind : std::uint8_t { png, jpeg, bmp, tga, unknown };

PictureKind kind_of(std::string_view bytes, const std::filesystem::path& file) {
    const auto starts = [&](std::string_view signature) { return bytes.substr(0, signature.size()) == signature; };
    if (starts("\x89PNG\r\n\x1a\n")) {
        return PictureKind::png;
    }
    if (starts("\xff\xd8\xff")) {
        return PictureKind::jpeg;
    }
    if (starts("BM")) {
        return PictureKind::bmp;
    }
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".tga" ? PictureKind::tga : PictureKind::unknown;
}

const char* name_of(PictureKind kind) {
    switch (kind) {
        case PictureKind::png:
            return "PNG";
        case PictureKind::jpeg:
            return "JPEG";
        case PictureKind::bmp:
            return "BMP";
        case PictureKind::tga:
            return "TGA";
        case PictureKind::unknown:
            break;
    }
    return "picture";
}

// Refuses a picture whose dots would pass the limit, before they are decoded.
void check_picture_size(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (width == 0 || height == 0) {
        throw PictureError("it has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    }
    if (pixels > picture_limit::pixels) {
        const std::uint64_t megabytes = (pixels * 4 + (1u << 20) - 1) >> 20;
        throw PictureError("it is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, which would take " + std::to_string(megabytes) +
                           " MB decoded; a texture is loaded within 256 MB, so its picture has at most 16777216 pixels "
                           "(4096 x 4096): scale it down first");
    }
}

}  // namespace

DotPicture decode_texture_picture(std::string_view bytes, const std::filesystem::path& file) {
    const SourcePlace place{file.string()};
    const PictureKind kind = kind_of(bytes, file);
    try {
        switch (kind) {
            case PictureKind::png:
                return decode_png(bytes, check_picture_size);
            case PictureKind::jpeg:
                return decode_jpeg(bytes, check_picture_size);
            case PictureKind::bmp:
            case PictureKind::tga:
                return decode_stb_picture(bytes, check_picture_size);
            case PictureKind::unknown:
                break;
        }
    } catch (const PictureError& error) {
        throw SceneError(place, std::string("the texture is not a readable ") + name_of(kind) +
                                    " file: " + printable_excerpt(error.what(), 200));
    }
    throw SceneError(place, "the texture is not a PNG, JPEG, TGA or BMP file");
}

DotPicture read_texture_picture(const std::filesystem::path& file) {
    std::string bytes;
    try {
        bytes = read_input_file(file, texture_input);
    } catch (const InputFileError& error) {
        throw SceneError(SourcePlace{file.string()}, error.what());
    }
    return decode_texture_picture(bytes, file);
}

DotPicture resample(const DotPicture& source, int width, int height) {
    DotPicture out;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const double sx = static_cast<double>(source.width) / width;
    const double sy = static_cast<double>(source.height) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            double sum[4] = {0, 0, 0, 0}, area = 0;
            for (int j = static_cast<int>(std::floor(y0)); j < static_cast<int>(std::ceil(y1)); ++j) {
                const double wy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
                for (int i = static_cast<int>(std::floor(x0)); i < static_cast<int>(std::ceil(x1)); ++i) {
                    const double wx = std::min<double>(i + 1, x1) - std::max<double>(i, x0);
                    const std::uint8_t* p =
                        source.rgba.data() + (static_cast<std::size_t>(std::clamp(j, 0, source.height - 1)) *
                                                  static_cast<std::size_t>(source.width) +
                                              static_cast<std::size_t>(std::clamp(i, 0, source.width - 1))) *
                                                 4;
                    const double w = wx * wy;
                    const double a = p[3] / 255.0;
                    sum[0] += p[0] * a * w;
                    sum[1] += p[1] * a * w;
                    sum[2] += p[2] * a * w;
                    sum[3] += a * w;
                    area += w;
                }
            }
            std::uint8_t* q =
                out.rgba.data() +
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            for (int c = 0; c < 3; ++c) {
                q[c] = static_cast<std::uint8_t>(sum[3] > 0 ? std::clamp(std::lround(sum[c] / sum[3]), 0L, 255L) : 0);
            }
            q[3] = static_cast<std::uint8_t>(area > 0 ? std::clamp(std::lround(sum[3] / area * 255), 0L, 255L) : 0);
        }
    }
    return out;
}

}  // namespace lumo3d::tools::scene
