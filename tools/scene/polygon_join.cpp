#include "tools/scene/polygon_join.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "tools/scene/vec3.hpp"

namespace lumo3d::tools::scene {

namespace {

// How far the far corner's texture coordinates may stray from the affine mapping of the first
// triangle: a texel, what the rounding of the corners' bytes to whole texels leaves.
constexpr double texel_tolerance = 1.0;
constexpr double one_degree = 3.14159265358979323846 / 180;

class Joiner {
public:
    explicit Joiner(PolygonMesh& mesh) : m_mesh(mesh) {}

    int run() {
        std::map<std::pair<int, int>, std::vector<std::size_t>> edges;  // directed edge -> triangles
        for (std::size_t t = 0; t < m_mesh.polygons.size(); ++t) {
            const std::vector<int>& c = m_mesh.polygons[t].corners;
            if (c.size() == 3) {
                for (std::size_t k = 0; k < 3; ++k) {
                    edges[{c[k], c[(k + 1) % 3]}].push_back(t);
                }
            }
        }
        std::vector<bool> gone(m_mesh.polygons.size(), false);
        int joined = 0;
        for (std::size_t t = 0; t < m_mesh.polygons.size(); ++t) {
            if (gone[t] || m_mesh.polygons[t].corners.size() != 3) {
                continue;
            }
            for (std::size_t k = 0; k < 3 && m_mesh.polygons[t].corners.size() == 3; ++k) {
                const std::vector<int>& c = m_mesh.polygons[t].corners;
                const auto other = edges.find({c[(k + 1) % 3], c[k]});  // the same edge, the other way
                if (other == edges.end()) {
                    continue;
                }
                for (const std::size_t s : other->second) {
                    if (s != t && !gone[s] && m_mesh.polygons[s].corners.size() == 3 && join(t, k, s)) {
                        gone[s] = true;
                        ++joined;
                        break;
                    }
                }
            }
        }
        std::vector<MeshPolygon> kept;
        for (std::size_t t = 0; t < m_mesh.polygons.size(); ++t) {
            if (!gone[t]) {
                kept.push_back(std::move(m_mesh.polygons[t]));
            }
        }
        m_mesh.polygons = std::move(kept);
        return joined;
    }

private:
    Vec3 at(int v) const {
        const Vector3& p = m_mesh.points[static_cast<std::size_t>(v)];
        return Vec3{static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
    }

    static bool alike(const MeshPolygon& a, const MeshPolygon& b) {
        return a.flags == b.flags && a.texture == b.texture && a.wanted == b.wanted && a.lit == b.lit &&
               a.texcoords.empty() == b.texcoords.empty();
    }

    // Triangle t's edge k (from corner k to k + 1) is triangle s's too, the other way: t becomes
    // the quadrilateral when the two make a flat convex one with one mapping. Whether it did.
    bool join(std::size_t t, std::size_t k, std::size_t s) {
        MeshPolygon& a = m_mesh.polygons[t];
        const MeshPolygon& b = m_mesh.polygons[s];
        if (!alike(a, b)) {
            return false;
        }
        // The quadrilateral: t's corners from the one after the edge, round to the edge's start,
        // then s's corner off the edge.
        const std::size_t first = (k + 2) % 3;
        const std::size_t from = k, to = (k + 1) % 3;
        std::size_t far = 0;
        while (b.corners[far] == a.corners[from] || b.corners[far] == a.corners[to]) {
            ++far;
        }
        const std::array<std::size_t, 3> a_order{first, from, to};
        const std::array<int, 4> corners{a.corners[first], a.corners[from], b.corners[far], a.corners[to]};
        // Flat: the far corner lies in the triangle's plane, within what a face's corners may.
        const Vec3 p0 = at(corners[0]), p1 = at(corners[1]), p2 = at(corners[2]), p3 = at(corners[3]);
        const Vec3 normal = cross(p1 - p0, p3 - p0);
        const double length = std::sqrt(dot(normal, normal));
        if (length < 1e-9) {
            return false;
        }
        const Vec3 unit{normal.x / length, normal.y / length, normal.z / length};
        const Vec3 q[4] = {p0, p1, p2, p3};
        double extent = 0;
        for (const Vec3& p : {p1, p2, p3}) {
            extent = std::max(extent, std::sqrt(dot(p - p0, p - p0)));
        }
        if (std::fabs(dot(p2 - p0, unit)) > std::max(0.75, extent * 0.01)) {
            return false;
        }
        // And the two triangles face the same way, within a degree, or within what rounding the
        // corners to whole units turns a small one: a curved surface keeps its facets.
        const Vec3 other = cross(p3 - p2, p1 - p2);
        const double other_length = std::sqrt(dot(other, other));
        double shortest = extent;
        for (std::size_t i = 0; i < 4; ++i) {
            const Vec3 side = q[(i + 1) % 4] - q[i];
            shortest = std::min(shortest, std::sqrt(dot(side, side)));
        }
        const double allowed = std::max(one_degree, std::atan(0.5 / std::max(shortest, 1.0)));
        if (other_length < 1e-9 || dot(other, unit) / other_length < std::cos(allowed)) {
            return false;
        }
        // Convex: every turn the same way round.
        for (std::size_t i = 0; i < 4; ++i) {
            const Vec3 turn = cross(q[(i + 1) % 4] - q[i], q[(i + 2) % 4] - q[(i + 1) % 4]);
            if (dot(turn, unit) <= 1e-9 * extent * extent) {
                return false;
            }
        }
        std::vector<client::TexCoord> texcoords;
        if (!a.texcoords.empty()) {
            std::size_t far_in_b = 0;
            while (b.corners[far_in_b] != corners[2]) {
                ++far_in_b;
            }
            const client::TexCoord uv0 = a.texcoords[a_order[0]], uv1 = a.texcoords[a_order[1]],
                                   uv3 = a.texcoords[a_order[2]], uv2 = b.texcoords[far_in_b];
            // The far corner in the triangle's own coordinates (p0 + s (p1 - p0) + r (p3 - p0)).
            const Vec3 e1 = p1 - p0, e3 = p3 - p0, d = p2 - p0;
            const double g11 = dot(e1, e1), g13 = dot(e1, e3), g33 = dot(e3, e3);
            const double det = g11 * g33 - g13 * g13;
            const double s1 = (dot(d, e1) * g33 - dot(d, e3) * g13) / det;
            const double s3 = (dot(d, e3) * g11 - dot(d, e1) * g13) / det;
            const double u = uv0.u + s1 * (uv1.u - uv0.u) + s3 * (uv3.u - uv0.u);
            const double v = uv0.v + s1 * (uv1.v - uv0.v) + s3 * (uv3.v - uv0.v);
            if (std::fabs(u - uv2.u) > texel_tolerance || std::fabs(v - uv2.v) > texel_tolerance) {
                return false;
            }
            texcoords = {uv0, uv1, uv2, uv3};
        }
        // The quadrilateral as a face's polygon: Newell's normal, truncated to 1024, the middle
        // of its corners.
        const Vec3 n = newell({p0, p1, p2, p3});
        Vec3 middle{};
        for (const Vec3& p : q) {
            middle = Vec3{middle.x + p.x / 4, middle.y + p.y / 4, middle.z + p.z / 4};
        }
        const double nl = std::sqrt(dot(n, n));
        a.corners.assign(corners.begin(), corners.end());
        a.texcoords = std::move(texcoords);
        a.normal = Vector3{static_cast<std::int16_t>(std::trunc(n.x / nl * 1024)),
                           static_cast<std::int16_t>(std::trunc(n.y / nl * 1024)),
                           static_cast<std::int16_t>(std::trunc(n.z / nl * 1024))};
        a.reference_point =
            Vector3{static_cast<std::int16_t>(std::lround(middle.x)), static_cast<std::int16_t>(std::lround(middle.y)),
                    static_cast<std::int16_t>(std::lround(middle.z))};
        a.area += b.area;
        return true;
    }

    PolygonMesh& m_mesh;
};

}  // namespace

int join_coplanar_triangles(PolygonMesh& mesh) {
    return Joiner(mesh).run();
}

}  // namespace lumo3d::tools::scene
