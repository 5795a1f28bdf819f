/*
 * Gets a mesh from an OBJ file or a built-in shape, then settles what each of its materials
 * becomes. The result points at the description instead of copying it, so the description must
 * outlive it. Material uses are appended in the mesh's order, so a face's material number indexes
 * both lists.
 */
#include "tools/scene/model_import.hpp"

#include "tools/scene/obj_import.hpp"
#include "tools/scene/shapes.hpp"

namespace lumo3d::tools::scene {

ImportedModel import_model(const ModelDescription& d, TextureLibrary& textures) {
    ImportedModel m;
    m.description = &d;
    if (d.obj) {
        try {
            // Without the file's materials the scene's colour or texture still gives the faces theirs.
            const bool stands_in = d.material.colour.has_value() || d.material.texture.has_value();
            m.mesh = read_obj_file(*d.obj, stands_in ? MissingMaterials::are_warnings : MissingMaterials::are_errors);
        } catch (const SceneError& error) {
            // An error with a line already points into the file; any other is rethrown at the
            // model's table with its name.
            if (error.place().line > 0) {
                throw;
            }
            throw SceneError(d.place, "model '" + d.name + "': " + error.what());
        }
    } else {
        m.mesh = make_shape(d.shape);
    }
    const MaterialOverride& o = d.material;
    for (MeshMaterial& material : m.mesh.materials) {
        // A colour alone drops the file's texture; a texture given as well is put back below, over
        // that colour.
        if (o.colour) {
            material.colour = *o.colour;
            material.texture.reset();
        }
        if (o.texture) {
            material.texture = *o.texture;
        }
        MaterialUse use;
        use.colour = material.colour;
        if (material.texture) {
            use.texture = textures.add(*material.texture, o.texture_size, o.transparent, d.place);
        }
        m.materials.push_back(use);
    }
    return m;
}

}  // namespace lumo3d::tools::scene
