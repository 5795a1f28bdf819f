#include "tools/scene/mesh_split.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace lumo3d::tools::scene {

namespace {

// The farthest vertex from the model's origin, rounded up, plus one.
std::int32_t radius_of(const std::vector<Vector3>& vertices) {
    double radius = 0;
    for (const Vector3& v : vertices) {
        radius = std::max(radius, std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                            static_cast<double>(v.z) * v.z));
    }
    return static_cast<std::int32_t>(std::ceil(radius)) + 1;
}

}  // namespace

std::vector<MeshPart> split_mesh(const PolygonMesh& mesh, bool depth_sort) {
    std::vector<MeshPart> parts;
    std::size_t next = 0;
    while (next < mesh.polygons.size()) {
        MeshPart part;
        part.records.depth_sort = depth_sort ? 1 : 0;
        std::map<int, std::int16_t> local;
        while (next < mesh.polygons.size() &&
               static_cast<int>(part.records.polygons.size()) < limit::polygons_per_model) {
            const MeshPolygon& p = mesh.polygons[next];
            std::size_t fresh = 0;
            for (const int v : p.corners) {
                fresh += local.contains(v) ? 0 : 1;
            }
            if (static_cast<int>(local.size() + fresh) > limit::vertices_per_model) {
                break;
            }
            client::PolygonDescription q;
            q.flags = p.flags;
            q.texcoords = p.texcoords;
            q.reference_point = p.reference_point;
            q.normal = p.normal;
            for (const int v : p.corners) {
                const auto [it, added] = local.emplace(v, static_cast<std::int16_t>(local.size()));
                if (added) {
                    part.records.vertices.push_back(mesh.points[static_cast<std::size_t>(v)]);
                }
                q.vertex_numbers.push_back(it->second);
            }
            part.records.polygons.push_back(std::move(q));
            part.polygon_textures.push_back(p.texture);
            part.wanted.push_back(p.wanted);
            ++next;
        }
        part.records.radius = radius_of(part.records.vertices);
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace lumo3d::tools::scene
