#pragma once
// The seal stage of the scene compiler. The texture filler leaves single dots uncovered along
// the edges that textured polygons share (each polygon's crossing columns are computed from its
// own start vertex and truncated, and a row whose two crossings meet draws nothing), so the
// background shows through a closed textured mesh. The seal puts a flat polygon under each
// opaque textured one: the same corners, reference point and normal, in the mean colour of the
// texels the face covers. The split draws a part's seal polygons as a model of their own just
// before the part's model, in the same node, so that every dot the texture leaves shows the
// colour of the face. See-through textures are not sealed: what shows through them is meant to.

#include <vector>

#include "tools/scene/polygon_mesh.hpp"
#include "tools/scene/scene_textures.hpp"

namespace lumo3d::tools::scene {

void seal_textured_polygons(PolygonMesh& mesh, const std::vector<PendingTexture>& textures);

}  // namespace lumo3d::tools::scene
