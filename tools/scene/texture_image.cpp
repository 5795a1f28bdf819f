#include "tools/scene/texture_image.hpp"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "tools/scene/scene_error.hpp"

namespace lumo3d::tools::scene {

DotPicture read_png_rgba(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    if (!in || std::filesystem::is_directory(file, error)) {
        throw SceneError(SourcePlace{name},
                         "cannot read the texture: " + std::string(in ? "it is a folder" : std::strerror(errno)));
    }
    unsigned char signature[8] = {};
    in.read(reinterpret_cast<char*>(signature), sizeof signature);
    if (in.gcount() != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        throw SceneError(SourcePlace{name}, "the texture is not a PNG file");
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, name.c_str())) {
        const std::string message = image.message;
        png_image_free(&image);
        throw SceneError(SourcePlace{name}, "the texture is not a readable PNG: " + message);
    }
    image.format = PNG_FORMAT_RGBA;
    DotPicture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw SceneError(SourcePlace{name}, "the texture is not a readable PNG: " + message);
    }
    return picture;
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
