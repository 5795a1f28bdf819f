#pragma once
// The join stage of the scene compiler: two triangles of a mesh that share an edge and make one
// flat, convex quadrilateral (with one affine mapping of their texture, or one flat colour) are
// drawn as that quadrilateral. Meshes exported as triangles come back to the quadrilaterals they
// were made of: half the polygons to transform, order and fill, and no diagonal between them
// along which the texture filler would leave dots. Models in outline mode keep their triangles.

#include "tools/scene/polygon_mesh.hpp"

namespace lumo3d::tools::scene {

// Returns how many pairs were joined.
int join_coplanar_triangles(PolygonMesh& mesh);

}  // namespace lumo3d::tools::scene
