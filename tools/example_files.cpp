#include "tools/example_files.hpp"

#include <stdexcept>
#include <string>
#include <system_error>

#include "generated/source_folder.hpp"

namespace lumo3d::tools {

namespace {

constexpr const char* demo_scene_name = "demo.toml";

}  // namespace

std::filesystem::path find_demo_folder(const std::vector<std::filesystem::path>& folders) {
    std::string looked;
    for (const std::filesystem::path& folder : folders) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / demo_scene_name, error)) {
            return folder;
        }
        looked += (looked.empty() ? "" : " and in ") + folder.string();
    }
    throw std::runtime_error(std::string("cannot find the demonstration scene ") + demo_scene_name +
                             (looked.empty() ? std::string(": nowhere to look") : ": looked in " + looked));
}

std::vector<std::filesystem::path> demo_folder_candidates() {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        folders.push_back((program.parent_path() / installed_demo_folder).lexically_normal());
    }
    folders.push_back(std::filesystem::path(source_folder) / "examples" / "demo");
    return folders;
}

std::filesystem::path demo_scene_file() {
    return find_demo_folder(demo_folder_candidates()) / demo_scene_name;
}

}  // namespace lumo3d::tools
