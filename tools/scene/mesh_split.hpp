#pragma once
// The split stage of the scene compiler: a polygon mesh as models within the service's limits
// (1872 polygons, 5461 vertices each), each with its own vertex array and 16-bit vertex numbers,
// its radius about the model's origin, and what the later stages need of each polygon.
//
// A mesh past one model's limits is cut into parts that lie apart in space: the polygons are
// halved at the median of their middles along the longest side of the box around those middles,
// again and again, until each half fits. Parts that do not interleave can be put in depth order
// every frame by the service's painter's order of nodes, each part in a node of its own; in file
// order, the far half of a mesh could be drawn over the near one.

#include <optional>
#include <vector>

#include "client/record_builder.hpp"
#include "tools/scene/polygon_mesh.hpp"

namespace lumo3d::tools::scene {

struct MeshPart {
    client::ModelDescription records;
    std::vector<int> polygon_textures;          // per polygon: into the texture library, -1 = flat
    std::vector<std::optional<Colour>> wanted;  // per polygon: MeshPolygon::wanted
    std::vector<double> areas;                  // per polygon: MeshPolygon::area
    std::vector<LitPolygon> lit;                // the polygons with MeshPolygon::lit
    // The part's seal: a flat polygon for each sealed one, over the same vertices, to be drawn
    // just before the part; no polygons when nothing is sealed.
    client::ModelDescription seal;
    std::vector<Colour> seal_colours;  // per seal polygon
};

// The parts, in file order within each; one part for a mesh within the limits, as it is.
std::vector<MeshPart> split_mesh(const PolygonMesh& mesh, bool depth_sort);

}  // namespace lumo3d::tools::scene
