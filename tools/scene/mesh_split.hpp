#pragma once
// The split stage of the scene compiler: a polygon mesh as models within the service's limits
// (1872 polygons, 5461 vertices each), each with its own vertex array and 16-bit vertex numbers,
// its radius about the model's origin, and what the later stages need of each polygon.

#include <optional>
#include <vector>

#include "client/record_builder.hpp"
#include "tools/scene/polygon_mesh.hpp"

namespace lumo3d::tools::scene {

struct MeshPart {
    client::ModelDescription records;
    std::vector<int> polygon_textures;          // per polygon: into the texture library, -1 = flat
    std::vector<std::optional<Colour>> wanted;  // per polygon: MeshPolygon::wanted
};

std::vector<MeshPart> split_mesh(const PolygonMesh& mesh, bool depth_sort);

}  // namespace lumo3d::tools::scene
