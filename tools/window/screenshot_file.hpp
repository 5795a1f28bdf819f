#pragma once
// F12's screenshots: numbered files in a folder, an earlier one of the same number kept.

#include <cstdint>
#include <filesystem>
#include <string>

#include "pc98/display/rgb_image.hpp"

namespace lumo3d::tools::window {

// FOLDER/STEM-NNNN.png for number NNNN (four digits at least); when that file is there already,
// STEM-NNNN-2.png, -3, ...
std::filesystem::path screenshot_name(const std::filesystem::path& folder, const std::string& stem,
                                      std::uint64_t number);

// Writes the picture as a PNG whole or not at all. Throws std::runtime_error.
void write_picture(const std::filesystem::path& file, const pc98::RgbImage& picture);

}  // namespace lumo3d::tools::window
