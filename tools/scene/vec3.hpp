#pragma once
// Three-dimensional vectors in floating point for the scene compiler's geometry on the host
// (normals, planes, areas), before anything becomes the service's fixed-point records.

#include <cstddef>
#include <vector>

namespace lumo3d::tools::scene {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Newell's normal of a polygon: exact for planar ones, a fair average for others; its length is
// twice the polygon's area.
inline Vec3 newell(const std::vector<Vec3>& v) {
    Vec3 n;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Vec3& a = v[i];
        const Vec3& b = v[(i + 1) % v.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

}  // namespace lumo3d::tools::scene
