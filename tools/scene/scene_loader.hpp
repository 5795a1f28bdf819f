#pragma once
// The scene-file model in one call: read the file, check it, load its models and textures and
// make it ready for the service. This is the library's entry point for the tools built on it.
//
//   CompiledScene scene = load_scene("examples/demo/demo.toml");   // throws SceneError
//   SceneMachine machine(scene, {});                               // scene_machine.hpp
//   machine.render_frame(0);

#include <filesystem>

#include "tools/scene/compiled_scene.hpp"
#include "tools/scene/scene_description.hpp"

namespace lumo3d::tools::scene {

// Throws SceneError, naming the file (and line) at fault.
CompiledScene compile_scene(const SceneDescription& description);
CompiledScene load_scene(const std::filesystem::path& file);

}  // namespace lumo3d::tools::scene
