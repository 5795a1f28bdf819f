#include "tools/scene/shapes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumo3d::tools::scene {

namespace {

int add(Mesh& mesh, double x, double y, double z) {
    mesh.positions.push_back(Point3{x, y, z});
    return static_cast<int>(mesh.positions.size()) - 1;
}

void add_quad(Mesh& mesh, std::array<int, 4> v, std::array<std::array<double, 2>, 4> uv) {
    mesh.faces.push_back(MeshFace{{v.begin(), v.end()}, {uv.begin(), uv.end()}, 0, {}});
}

constexpr std::array<std::array<double, 2>, 4> whole{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

Mesh cube(const ShapeDescription& s) {
    Mesh mesh;
    const double hx = s.size[0] / 2, hy = s.size[1] / 2, hz = s.size[2] / 2;
    // Corner i has x = bit 0, y = bit 1, z = bit 2 (0 = negative side).
    for (int i = 0; i < 8; ++i) {
        add(mesh, (i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz);
    }
    // Counter-clockwise seen from outside; texture upright on the side faces.
    const std::array<std::array<int, 4>, 6> faces{{
        {4, 5, 7, 6},  // +z
        {1, 0, 2, 3},  // -z
        {5, 1, 3, 7},  // +x
        {0, 4, 6, 2},  // -x
        {6, 7, 3, 2},  // +y
        {0, 1, 5, 4},  // -y
    }};
    for (const auto& f : faces) {
        add_quad(mesh, f, whole);
    }
    return mesh;
}

Mesh plane(const ShapeDescription& s) {
    Mesh mesh;
    const double hx = s.size[0] / 2, hz = s.size[2] / 2;
    const int a = add(mesh, -hx, 0, hz), b = add(mesh, hx, 0, hz), c = add(mesh, hx, 0, -hz),
              d = add(mesh, -hx, 0, -hz);
    add_quad(mesh, {a, b, c, d}, whole);
    return mesh;
}

Mesh sphere(const ShapeDescription& s) {
    Mesh mesh;
    const int around = s.segments, bands = s.rings;
    std::vector<std::vector<int>> ring(static_cast<std::size_t>(bands + 1));
    for (int j = 0; j <= bands; ++j) {
        const double phi = std::numbers::pi * j / bands;  // from the top
        for (int i = 0; i < around; ++i) {
            const double theta = 2 * std::numbers::pi * i / around;
            if ((j == 0 || j == bands) && i > 0) {
                ring[static_cast<std::size_t>(j)].push_back(ring[static_cast<std::size_t>(j)][0]);
                continue;
            }
            ring[static_cast<std::size_t>(j)].push_back(add(mesh, s.radius * std::sin(phi) * std::cos(theta),
                                                            s.radius * std::cos(phi),
                                                            -s.radius * std::sin(phi) * std::sin(theta)));
        }
    }
    for (int j = 0; j < bands; ++j) {
        for (int i = 0; i < around; ++i) {
            const int n = (i + 1) % around;
            const auto& top = ring[static_cast<std::size_t>(j)];
            const auto& bottom = ring[static_cast<std::size_t>(j + 1)];
            const double u0 = static_cast<double>(i) / around, u1 = static_cast<double>(i + 1) / around;
            const double v0 = 1 - static_cast<double>(j) / bands, v1 = 1 - static_cast<double>(j + 1) / bands;
            MeshFace f;
            if (j == 0) {
                f.vertices = {top[static_cast<std::size_t>(i)], bottom[static_cast<std::size_t>(i)],
                              bottom[static_cast<std::size_t>(n)]};
                f.texcoords = {{(u0 + u1) / 2, v0}, {u0, v1}, {u1, v1}};
            } else if (j == bands - 1) {
                f.vertices = {top[static_cast<std::size_t>(i)], bottom[static_cast<std::size_t>(i)],
                              top[static_cast<std::size_t>(n)]};
                f.texcoords = {{u0, v0}, {(u0 + u1) / 2, v1}, {u1, v0}};
            } else {
                f.vertices = {top[static_cast<std::size_t>(i)], bottom[static_cast<std::size_t>(i)],
                              bottom[static_cast<std::size_t>(n)], top[static_cast<std::size_t>(n)]};
                f.texcoords = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
            }
            mesh.faces.push_back(f);
        }
    }
    return mesh;
}

Mesh torus(const ShapeDescription& s) {
    Mesh mesh;
    const int around = s.segments, tube = s.rings;
    for (int i = 0; i < around; ++i) {
        const double theta = 2 * std::numbers::pi * i / around;
        for (int j = 0; j < tube; ++j) {
            const double phi = 2 * std::numbers::pi * j / tube;
            const double r = s.radius + s.tube * std::cos(phi);
            add(mesh, r * std::cos(theta), s.tube * std::sin(phi), -r * std::sin(theta));
        }
    }
    const auto at = [&](int i, int j) { return (i % around) * tube + (j % tube); };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            const double u0 = static_cast<double>(i) / around, u1 = static_cast<double>(i + 1) / around;
            const double v0 = static_cast<double>(j) / tube, v1 = static_cast<double>(j + 1) / tube;
            add_quad(mesh, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)},
                     {{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}});
        }
    }
    return mesh;
}

}  // namespace

Mesh make_shape(const ShapeDescription& shape) {
    Mesh mesh;
    switch (shape.kind) {
        case ShapeKind::cube:
            mesh = cube(shape);
            break;
        case ShapeKind::plane:
            mesh = plane(shape);
            break;
        case ShapeKind::sphere:
            mesh = sphere(shape);
            break;
        case ShapeKind::torus:
            mesh = torus(shape);
            break;
    }
    if (shape.inside) {
        for (MeshFace& f : mesh.faces) {
            std::reverse(f.vertices.begin(), f.vertices.end());
            std::reverse(f.texcoords.begin(), f.texcoords.end());
        }
    }
    mesh.materials.push_back(MeshMaterial{});
    return mesh;
}

}  // namespace lumo3d::tools::scene
