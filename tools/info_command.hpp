#pragma once
// lumo3d info SCENE: what a scene file becomes for the service.

#include <filesystem>

namespace lumo3d::tools {

// Prints it to standard output: 0, or 1 after a message for a scene that cannot be loaded.
int show_info(const std::filesystem::path& file);

}  // namespace lumo3d::tools
