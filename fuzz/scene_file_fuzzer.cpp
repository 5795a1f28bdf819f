// libFuzzer target: scene files and OBJ text, from any bytes. Bad input must end in a SceneError,
// never a crash, in bounded time and memory. A scene file that reads is also compiled when its
// models are all shapes (no files to look for), and OBJ text that passes the line checks is
// compiled as the one model of a scene (when it names no material library, which would be read
// from the host). Start from the shipped scenes and models:
//   build/fuzz/scene_file_fuzzer /tmp/scene_corpus examples/demo tests/tools/scene/data
// Inputs reach 256 KB unless -max_len says otherwise: a scene that nests too deep takes some
// 62 KB, past libFuzzer's own default (the corpus's longest input, or 4096 bytes).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/scene/obj_import.hpp"
#include "tools/scene/scene_file.hpp"
#include "tools/scene/scene_loader.hpp"

namespace {

namespace scene = lumo3d::tools::scene;

// A folder of this process's own for the OBJ text, made once and removed at the end.
class WorkFolder {
public:
    WorkFolder()
        : m_path(std::filesystem::temp_directory_path() / ("lumo3d_scene_fuzzer_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(m_path);
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const std::filesystem::path& work_folder() {
    static const WorkFolder folder;
    return folder.path();
}

void compile_scene_text(std::string_view text) {
    const scene::SceneDescription description = scene::parse_scene_text(text, "fuzz.toml");
    for (const scene::ModelDescription& m : description.models) {
        if (m.obj || m.material.texture) {
            return;
        }
    }
    scene::compile_scene(description);
}

void compile_obj_text(std::string_view text) {
    scene::check_obj_text(text, "fuzz.obj");
    if (text.find("mtllib") != std::string_view::npos) {
        return;
    }
    const std::filesystem::path obj = work_folder() / "fuzz.obj";
    std::ofstream(obj, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    scene::compile_scene(scene::parse_scene_text(
        "[models.m]\nobj = \"fuzz.obj\"\n[[node]]\nname = \"n\"\nmodels = [\"m\"]\n", work_folder() / "fuzz.toml"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> arguments(*argv, *argv + *argc);
    for (char* a : arguments) {
        if (std::string_view(a).starts_with("-max_len=")) {
            return 0;
        }
    }
    static char longest[] = "-max_len=262144";
    arguments.push_back(longest);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        compile_scene_text(text);
    } catch (const scene::SceneError&) {
    }
    try {
        compile_obj_text(text);
    } catch (const scene::SceneError&) {
    }
    return 0;
}
