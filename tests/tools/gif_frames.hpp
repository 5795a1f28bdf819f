#pragma once
// An animated GIF read back as the pictures it shows, each laid over the ones before (as a
// viewer shows them, every frame kept), with its delay in hundredths of a second. Frames with
// a colour table of their own read through it.

#include <string>
#include <vector>

#include "pc98/display/rgb_image.hpp"

namespace lumo3d::tools {

struct GifFrame {
    pc98::RgbImage picture;
    int hundredths = 0;
};

// Throws std::runtime_error when the file is no GIF that giflib reads.
std::vector<GifFrame> read_gif_frames(const std::string& path);

}  // namespace lumo3d::tools
