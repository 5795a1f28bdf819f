#include "tools/png_image.hpp"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace lumo3d::tools {

namespace {

// libpng's simplified interface: a png_image record that must be freed on every path.
class PngImage {
public:
    PngImage() {
        std::memset(&m_image, 0, sizeof m_image);
        m_image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&m_image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image& get() { return m_image; }
    std::string message() const { return m_image.message; }

private:
    png_image m_image;
};

}  // namespace

void write_png(const std::string& path, const pc98::RgbImage& image) {
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
        throw std::runtime_error("write_png: the picture's pixels do not match its size");
    }
    PngImage png;
    png.get().width = image.width;
    png.get().height = image.height;
    png.get().format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png.get(), path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot write " + path + ": " + png.message());
    }
}

pc98::RgbImage read_png(const std::string& path) {
    PngImage png;
    if (!png_image_begin_read_from_file(&png.get(), path.c_str())) {
        throw std::runtime_error("cannot read " + path + ": " + png.message());
    }
    png.get().format = PNG_FORMAT_RGB;
    pc98::RgbImage image(png.get().width, png.get().height);
    if (!png_image_finish_read(&png.get(), nullptr, image.pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot read " + path + ": " + png.message());
    }
    return image;
}

}  // namespace lumo3d::tools
