#pragma once
// Where the scenes shipped in examples/ are: beside an installed program in
// ../share/lumo3d/examples, else in the source tree the program was built from.

#include <filesystem>

namespace lumo3d::tools {

std::filesystem::path examples_folder();
std::filesystem::path demo_scene_file();

}  // namespace lumo3d::tools
