#pragma once
// Where the demonstration scene is: beside an installed program, in ../share/lumo3d/demo (the
// data folder cmake --install chose, taken relative to the program's own folder), else in the
// source tree the program was built from.

#include <filesystem>
#include <vector>

namespace lumo3d::tools {

// The first of `folders` that holds demo.toml. Throws std::runtime_error naming every folder
// looked in when none does.
std::filesystem::path find_demo_folder(const std::vector<std::filesystem::path>& folders);

// The installed folder and the source tree's examples/demo, in that order.
std::vector<std::filesystem::path> demo_folder_candidates();

// demo.toml in the first candidate that holds it; throws as find_demo_folder does.
std::filesystem::path demo_scene_file();

}  // namespace lumo3d::tools
