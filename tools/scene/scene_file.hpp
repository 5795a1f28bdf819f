#pragma once
// Reading a scene file (TOML): every key is checked for its type, range and spelling, and every
// error names the file, line and column. Paths in the file are taken relative to its folder.
// docs/scene-format.md describes the format; scene_format_help() is the short form.

#include <filesystem>
#include <string>
#include <string_view>

#include "tools/scene/scene_description.hpp"

namespace lumo3d::tools::scene {

// Throws SceneError.
SceneDescription read_scene_file(const std::filesystem::path& file);
// `text` as if read from `file` (for messages and relative paths).
SceneDescription parse_scene_text(std::string_view text, const std::filesystem::path& file);

// The format in a screen or two, with an example, for `lumo3d render --help`.
std::string scene_format_help();

}  // namespace lumo3d::tools::scene
