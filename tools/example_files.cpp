#include "tools/example_files.hpp"

#include <system_error>

#include "generated/source_folder.hpp"

namespace lumo3d::tools {

std::filesystem::path examples_folder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed = program.parent_path().parent_path() / "share" / "lumo3d" / "examples";
        if (std::filesystem::is_directory(installed, error)) {
            return installed;
        }
    }
    return std::filesystem::path(source_folder) / "examples";
}

std::filesystem::path demo_scene_file() {
    return examples_folder() / "demo" / "demo.toml";
}

}  // namespace lumo3d::tools
