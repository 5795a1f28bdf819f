#include "tools/png_image.hpp"

#include <stdexcept>

#include "tools/png_record.hpp"

namespace lumo3d::tools {

namespace {

void describe(PngRecord& png, const pc98::RgbImage& image, const char* writer) {
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
        throw std::runtime_error(std::string(writer) + ": the picture's pixels do not match its size");
    }
    png.get().width = image.width;
    png.get().height = image.height;
    png.get().format = PNG_FORMAT_RGB;
}

}  // namespace

void write_png(const std::string& path, const pc98::RgbImage& image) {
    PngRecord png;
    describe(png, image, "write_png");
    if (!png_image_write_to_file(&png.get(), path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot write " + path + ": " + png.message());
    }
}

std::vector<std::uint8_t> encode_png(const pc98::RgbImage& image) {
    PngRecord png;
    describe(png, image, "encode_png");
    // libpng tells the size first when given no memory, then writes into memory of that size.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png.get(), nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot encode a PNG picture: " + png.message());
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png.get(), bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot encode a PNG picture: " + png.message());
    }
    bytes.resize(size);
    return bytes;
}

pc98::RgbImage read_png(const std::string& path) {
    PngRecord png;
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
