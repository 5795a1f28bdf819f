#pragma once
// The first stage of the scene compiler: a model of the scene file as a mesh, read from its OBJ
// file or made as a shape, with the scene's colour or texture put over its materials and every
// texture it names loaded into the texture library.

#include <optional>
#include <vector>

#include "tools/scene/mesh.hpp"
#include "tools/scene/scene_description.hpp"
#include "tools/scene/scene_textures.hpp"

namespace lumo3d::tools::scene {

// What a material of the mesh becomes: a flat colour, or a texture of the library (with the
// colour for faces that have no texture coordinates).
struct MaterialUse {
    std::optional<Colour> colour;
    int texture = -1;  // into TextureLibrary::textures()
};

struct ImportedModel {
    const ModelDescription* description = nullptr;
    Mesh mesh;
    std::vector<MaterialUse> materials;  // one for each of mesh.materials
};

// Throws SceneError: at the OBJ's own line where it has one, else at the model's table. What the
// OBJ's reading left out is in mesh.warnings.
ImportedModel import_model(const ModelDescription& model, TextureLibrary& textures);

}  // namespace lumo3d::tools::scene
