#pragma once
// The built-in shapes, as meshes with texture coordinates over the whole texture: a cube (or a
// room, seen from inside), a plane facing up (+y), a sphere and a torus about the y axis.

#include "tools/scene/mesh.hpp"

namespace lumo3d::tools::scene {

// One material (index 0); the caller gives it its colour or texture.
Mesh make_shape(const ShapeDescription& shape);

}  // namespace lumo3d::tools::scene
