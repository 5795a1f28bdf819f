#pragma once
// lumo3d convert SCENE -o DIR: the scene file's scene as the asset files a PC-9801 program
// loads (tools/scene/asset_files.hpp, docs/asset-format.md); lumo3d convert --check DIR reads
// them back and tells what they hold, or why a program must refuse them.

#include <CLI/CLI.hpp>

namespace lumo3d::tools {

void add_convert_command(CLI::App& app, int& exit_code);

}  // namespace lumo3d::tools
