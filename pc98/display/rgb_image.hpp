#pragma once
// A picture as 8-bit red, green and blue per pixel, rows from the top, for image files.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo3d::pc98 {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3 bytes: R, G, B

    RgbImage() = default;
    RgbImage(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3) {}

    Rgb at(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        return Rgb{p[0], p[1], p[2]};
    }
    void set(std::uint32_t x, std::uint32_t y, Rgb c) {
        std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        p[0] = c.red;
        p[1] = c.green;
        p[2] = c.blue;
    }
    bool operator==(const RgbImage&) const = default;
};

}  // namespace lumo3d::pc98
