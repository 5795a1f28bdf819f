// libFuzzer target: scene files and OBJ text, from any bytes. Bad input must end in a SceneError,
// never a crash. Start from the shipped scenes and models:
//   build/fuzz/scene_file_fuzzer /tmp/scene_corpus examples/demo tests/tools/scene/data

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/scene/obj_import.hpp"
#include "tools/scene/scene_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        lumo3d::tools::scene::parse_scene_text(text, "fuzz.toml");
    } catch (const lumo3d::tools::scene::SceneError&) {
    }
    try {
        lumo3d::tools::scene::check_obj_text(text, "fuzz.obj");
    } catch (const lumo3d::tools::scene::SceneError&) {
    }
    return 0;
}
