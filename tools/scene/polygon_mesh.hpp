#pragma once
// The second stage of the scene compiler: an imported mesh as service polygons over one array of
// 16-bit points, before it is split into models. The mesh is scaled into model units and turned
// into the service's axes; each face keeps its corners up to a polygon's room and is cut into a
// fan beyond it (a face that is not flat into triangles), and gets its normal (into the solid,
// length 1024), its reference point, its texture coordinates as bytes and the colour it should
// show. Corners stay indices into the whole mesh, at full width, until the split gives each
// model its own 16-bit vertex numbers.

#include <optional>
#include <vector>

#include "client/record_builder.hpp"
#include "tools/scene/compiled_scene.hpp"
#include "tools/scene/model_import.hpp"

namespace lumo3d::tools::scene {

struct MeshPolygon {
    std::vector<int> corners;                 // into PolygonMesh::points, in drawing order
    std::uint8_t flags = 0;                   // polygon_flag
    std::vector<client::TexCoord> texcoords;  // one per corner when textured
    Vector3 reference_point{};
    Vector3 normal{};
    int texture = -1;  // into the texture library; -1 = flat
    // The colour it should show, until the palette makes it a colour byte; none for a textured
    // polygon filled with its texels.
    std::optional<Colour> wanted;
    // For a textured polygon the seal stage seals: the mean colour of the texels it covers.
    std::optional<Colour> seal;
    // For a flat polygon lit by a light that does not turn with the model (`light = "world"` or
    // "camera"): its colour unlit, which the scene machine lights every frame; `wanted` is then
    // its colour lit in the model's own axes, until the first frame.
    std::optional<Colour> lit;
    double area = 0;  // in square model units
};

struct PolygonMesh {
    std::vector<Vector3> points;  // model units, the service's axes
    std::vector<MeshPolygon> polygons;
};

// Throws SceneError for a vertex that leaves 16 bits and for a mesh with no face left to draw.
PolygonMesh build_polygon_mesh(const ImportedModel& model, const std::vector<PendingTexture>& textures,
                               SceneStatistics& statistics);

}  // namespace lumo3d::tools::scene
