#pragma once
// RGB pictures as PNG files (libpng), for the pictures the command line writes and the
// golden pictures the tests compare with. The files carry no time or text, so the same
// picture always gives the same bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "pc98/display/rgb_image.hpp"

namespace lumo3d::tools {

// Throws std::runtime_error when the file cannot be written or read.
void write_png(const std::string& path, const pc98::RgbImage& image);
// The bytes write_png writes, in memory.
std::vector<std::uint8_t> encode_png(const pc98::RgbImage& image);
pc98::RgbImage read_png(const std::string& path);

}  // namespace lumo3d::tools
