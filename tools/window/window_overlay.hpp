#pragma once
// What the window draws over the machine's picture: the keys (F1), and message lines at the
// bottom (an error of the scene's files, a screenshot written), in the window's font on a
// darkened box, so that the picture stays visible around them.

#include <string>
#include <vector>

#include "pc98/display/rgb_image.hpp"

namespace lumo3d::tools::window {

// The keys of `lumo3d view`, one a line.
const std::vector<std::string>& view_key_help();

void draw_key_help(pc98::RgbImage& picture);
// Each line cut into pieces of the picture's width, from the bottom up.
void draw_message_lines(pc98::RgbImage& picture, const std::vector<std::string>& lines);

}  // namespace lumo3d::tools::window
