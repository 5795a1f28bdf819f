#pragma once
// The records of a compiled scene laid out in memory, as an application lays them out: texture
// descriptors, models, the node tree, the scene, a matrix for the camera's rotation, and the
// environment with its work buffers. The scene machine builds them into a machine's client
// memory; `lumo3d convert` builds them into a memory of its own and writes them to a file.

#include <vector>

#include "client/record_builder.hpp"
#include "pc98/memory.hpp"
#include "tools/scene/compiled_scene.hpp"

namespace lumo3d::tools::scene {

struct SceneRecords {
    std::vector<pc98::FarPtr> descriptors;  // by texture index
    std::vector<pc98::FarPtr> models;       // by model index
    std::vector<pc98::FarPtr> nodes;        // by node index
    pc98::FarPtr scene;
    pc98::FarPtr camera_matrix;  // 18 bytes that function 12 fills with the camera's rotation
    client::BuiltEnvironment environment;
};

// Everything comes from `allocate`; the environment's texture handle is left 0.
SceneRecords build_scene_records(const CompiledScene& scene, pc98::Memory& memory, const client::Allocator& allocate);

}  // namespace lumo3d::tools::scene
