#pragma once
// Wavefront OBJ files, read with tinyobjloader, n-gons kept as they are. Before the library sees
// a file, each line is checked (its keyword, its numbers, the vertex numbers of its faces), so a
// malformed file is refused with its line and column. Materials come from the MTL files the OBJ
// names: Kd as the colour, map_Kd as the texture (relative to the OBJ's folder).

#include <filesystem>
#include <string_view>

#include "tools/scene/mesh.hpp"

namespace lumo3d::tools::scene {

// Throws SceneError.
Mesh read_obj_file(const std::filesystem::path& file);

// The line checks alone, for `text` read from `file`.
void check_obj_text(std::string_view text, const std::string& file);

}  // namespace lumo3d::tools::scene
