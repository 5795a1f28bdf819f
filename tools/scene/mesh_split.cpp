/*
 * Turns one polygon mesh into parts that each fit a model. The middles of the polygons are
 * computed once, the polygon numbers are halved recursively until each group fits, and each group
 * is then copied out with its own vertex numbering, seal and lists for the later stages. Only
 * polygon numbers move during the cutting; the mesh itself is read and never changed. Vertices on
 * a cut are repeated in each part that uses them.
 */
#include "tools/scene/mesh_split.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace lumo3d::tools::scene {

namespace {

// The farthest vertex from the model's origin, rounded up, plus one.
std::int32_t radius_of(const std::vector<Vector3>& vertices) {
    double radius = 0;
    for (const Vector3& v : vertices) {
        // Widened to double before multiplying, because three squared 16-bit coordinates can add
        // up to more than 32 bits with a sign hold. A farthest vertex of (3, 4, 0) gives 5 and so
        // a radius of 6; no vertices give 1.
        radius = std::max(radius, std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                            static_cast<double>(v.z) * v.z));
    }
    return static_cast<std::int32_t>(std::ceil(radius)) + 1;
}

using Middle = std::array<double, 3>;

// Keeps a reference to the mesh, which must outlive it, and one middle per polygon under the
// polygon's own number.
class SpatialSplit {
public:
    explicit SpatialSplit(const PolygonMesh& mesh) : m_mesh(mesh) {
        for (const MeshPolygon& p : mesh.polygons) {
            Middle m{0, 0, 0};
            for (const int v : p.corners) {
                const Vector3& point = mesh.points[static_cast<std::size_t>(v)];
                m[0] += point.x;
                m[1] += point.y;
                m[2] += point.z;
            }
            for (double& c : m) {
                // The middle is the average of the corners, so each polygon must have at least
                // one.
                c /= static_cast<double>(p.corners.size());
            }
            m_middles.push_back(m);
        }
    }

    // Groups of polygon numbers, each within one model's limits and in file order.
    std::vector<std::vector<std::size_t>> groups() {
        std::vector<std::size_t> all(m_mesh.polygons.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i] = i;
        }
        std::vector<std::vector<std::size_t>> out;
        cut(std::move(all), out);
        return out;
    }

private:
    bool fits(const std::vector<std::size_t>& polygons) const {
        if (static_cast<int>(polygons.size()) > limit::polygons_per_model) {
            return false;
        }
        // Distinct corners are what counts, since make_part stores each shared vertex once: two
        // triangles with a common edge have six corners but need four vertices.
        std::vector<int> corners;
        for (const std::size_t p : polygons) {
            const std::vector<int>& c = m_mesh.polygons[p].corners;
            corners.insert(corners.end(), c.begin(), c.end());
        }
        std::sort(corners.begin(), corners.end());
        return std::unique(corners.begin(), corners.end()) - corners.begin() <= limit::vertices_per_model;
    }

    // Each cut leaves two smaller lists, so the recursion ends. With vertices to spare, 4000
    // polygons become two lists of 2000, still over 1872, and then four groups of 1000. An empty
    // list fits at once, so a mesh without polygons yields one empty group.
    void cut(std::vector<std::size_t> polygons, std::vector<std::vector<std::size_t>>& out) const {
        if (fits(polygons)) {
            // The sorting along an axis in earlier cuts has mixed the numbers; this restores file
            // order.
            std::sort(polygons.begin(), polygons.end());
            out.push_back(std::move(polygons));
            return;
        }
        Middle low{}, high{};
        low.fill(1e300);
        high.fill(-1e300);
        for (const std::size_t p : polygons) {
            for (std::size_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], m_middles[p][k]);
                high[k] = std::max(high[k], m_middles[p][k]);
            }
        }
        std::size_t axis = 0;
        for (std::size_t k = 1; k < 3; ++k) {
            if (high[k] - low[k] > high[axis] - low[axis]) {
                axis = k;
            }
        }
        // Ties in file order, so that polygons all in one place still halve.
        std::sort(polygons.begin(), polygons.end(), [&](std::size_t a, std::size_t b) {
            return m_middles[a][axis] != m_middles[b][axis] ? m_middles[a][axis] < m_middles[b][axis] : a < b;
        });
        // With an odd count the second half takes the extra polygon: 5 become 2 and 3.
        const auto half = polygons.begin() + static_cast<std::ptrdiff_t>(polygons.size() / 2);
        cut(std::vector<std::size_t>(polygons.begin(), half), out);
        cut(std::vector<std::size_t>(half, polygons.end()), out);
    }

    const PolygonMesh& m_mesh;
    std::vector<Middle> m_middles;
};

MeshPart make_part(const PolygonMesh& mesh, const std::vector<std::size_t>& group, bool depth_sort) {
    MeshPart part;
    part.records.depth_sort = depth_sort ? 1 : 0;
    std::map<int, std::int16_t> local;
    for (const std::size_t index : group) {
        const MeshPolygon& p = mesh.polygons[index];
        client::PolygonDescription q;
        q.flags = p.flags;
        q.texcoords = p.texcoords;
        q.reference_point = p.reference_point;
        q.normal = p.normal;
        for (const int v : p.corners) {
            // The map's size before insertion is the next free number, which is also where the
            // vertex lands in the part's array. Corners 70, 12, 95 become 0, 1, 2, and a later
            // polygon using 12 gets 1 again. The vertex limit keeps these numbers within 16 bits.
            const auto [it, added] = local.emplace(v, static_cast<std::int16_t>(local.size()));
            if (added) {
                part.records.vertices.push_back(mesh.points[static_cast<std::size_t>(v)]);
            }
            q.vertex_numbers.push_back(it->second);
        }
        // The seal polygon copies from `q`, so this must come before `q` is moved into the
        // records. Its flags and texture coordinates keep their defaults.
        if (p.seal) {
            client::PolygonDescription flat;
            flat.vertex_numbers = q.vertex_numbers;
            flat.reference_point = q.reference_point;
            flat.normal = q.normal;
            part.seal.polygons.push_back(std::move(flat));
            part.seal_colours.push_back(*p.seal);
        }
        if (p.lit) {
            // The size is taken before this polygon is appended, which makes it the polygon's own
            // index in the part.
            part.lit.push_back(LitPolygon{static_cast<std::uint16_t>(part.records.polygons.size()), *p.lit, p.area});
        }
        part.records.polygons.push_back(std::move(q));
        part.polygon_textures.push_back(p.texture);
        part.wanted.push_back(p.wanted);
        part.areas.push_back(p.area);
    }
    part.records.radius = radius_of(part.records.vertices);
    // The whole vertex array is copied because the seal's polygons use the part's vertex numbers.
    if (!part.seal.polygons.empty()) {
        // The seal's polygons are drawn in array order: the part's own, drawn after, are ordered.
        part.seal.vertices = part.records.vertices;
        part.seal.radius = part.records.radius;
    }
    return part;
}

}  // namespace

std::vector<MeshPart> split_mesh(const PolygonMesh& mesh, bool depth_sort) {
    std::vector<MeshPart> parts;
    for (const std::vector<std::size_t>& group : SpatialSplit(mesh).groups()) {
        parts.push_back(make_part(mesh, group, depth_sort));
    }
    return parts;
}

}  // namespace lumo3d::tools::scene
