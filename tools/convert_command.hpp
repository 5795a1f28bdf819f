#pragma once
// lumo3d convert SCENE -o DIR: the scene file's scene as the asset files a PC-9801 program
// loads (tools/scene/asset_files.hpp, docs/asset-format.md); lumo3d convert --check DIR reads
// them back and tells what they hold, or why a program must refuse them.

#include <filesystem>
#include <optional>

namespace lumo3d::tools {

struct ConvertOptions {
    std::optional<std::filesystem::path> scene;
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> check;
};

// 0; 1 after a message for bad input; 2 without SCENE and DIR.
int convert(const ConvertOptions& options);

}  // namespace lumo3d::tools
