#pragma once
// Wavefront OBJ files as artists' tools write them, read with tinyobjloader, n-gons kept as they
// are. Before the library sees a file, each line is checked (obj_text.hpp), so a malformed file is
// refused with its line and column. Materials come from the MTL files the OBJ names: Kd as the
// colour, map_Kd as the texture. A file an OBJ or MTL file names is looked for as written
// (relative to the naming file's folder; a Windows path's backslashes read as slashes), then by
// its file name alone beside the naming file, so that `C:\textures\rock.png` is found as
// rock.png beside the MTL file.

#include <filesystem>
#include <string_view>

#include "tools/scene/mesh.hpp"

namespace lumo3d::tools::scene {

// What a material library that cannot be read, a material no library defines or a texture file
// that is not there is: an error naming the file and line, or, where the scene gives the model
// its colour or texture, a warning in Mesh::warnings.
enum class MissingMaterials : std::uint8_t { are_errors, are_warnings };

// The most an OBJ file and a material library may hold: far more than the machine's 512 KB of
// client memory can draw (some 15,000 polygons), and a bound on what an endless file is read.
inline constexpr std::size_t obj_file_limit = 64 * 1024 * 1024;
inline constexpr std::size_t material_library_limit = 16 * 1024 * 1024;

// Throws SceneError.
Mesh read_obj_file(const std::filesystem::path& file, MissingMaterials missing = MissingMaterials::are_errors);

// The line checks alone, for `text` read from `file`.
void check_obj_text(std::string_view text, const std::string& file);

}  // namespace lumo3d::tools::scene
