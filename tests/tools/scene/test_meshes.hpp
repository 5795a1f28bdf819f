#pragma once
// OBJ text of meshes the scene tests make: a textured grid of triangles, and a closed sphere of
// triangles, textured round once.

#include <cmath>
#include <numbers>
#include <string>

namespace lumo3d::tools::scene {

inline std::string obj_number(double v) {
    return std::to_string(v);
}

// A flat square of `n` x `n` cells in the x-y plane, each two triangles, textured once over the whole.
inline std::string grid_obj(int n, double size) {
    std::string obj;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            obj += "v " + obj_number(size * i / n - size / 2) + " " + obj_number(size * j / n - size / 2) + " 0\n";
            obj += "vt " + obj_number(static_cast<double>(i) / n) + " " + obj_number(static_cast<double>(j) / n) + "\n";
        }
    }
    const auto corner = [&](int i, int j) {
        const std::string k = std::to_string(j * (n + 1) + i + 1);
        return k + "/" + k;
    };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            obj += "f " + corner(i, j) + " " + corner(i + 1, j) + " " + corner(i + 1, j + 1) + "\n";
            obj += "f " + corner(i, j) + " " + corner(i + 1, j + 1) + " " + corner(i, j + 1) + "\n";
        }
    }
    return obj;
}

// A closed sphere of 2 x `segments` x `rings` triangles about (x, y, z) (OBJ axes), its texture
// coordinates wrapped round it once. Its vertices are numbered from `first` (1 for the first
// mesh of a file), so that several go into one file.
inline std::string sphere_obj(int segments, int rings, double r, double x = 0, double y = 0, double z = 0,
                              int first = 1) {
    std::string obj;
    for (int j = 0; j <= rings; ++j) {
        for (int i = 0; i <= segments; ++i) {
            const double phi = std::numbers::pi * j / rings, theta = 2 * std::numbers::pi * i / segments;
            obj += "v " + obj_number(x + r * std::sin(phi) * std::cos(theta)) + " " +
                   obj_number(y + r * std::cos(phi)) + " " + obj_number(z - r * std::sin(phi) * std::sin(theta)) + "\n";
            obj += "vt " + obj_number(static_cast<double>(i) / segments) + " " +
                   obj_number(1 - static_cast<double>(j) / rings) + "\n";
        }
    }
    const auto corner = [&](int i, int j) {
        const std::string k = std::to_string(first + j * (segments + 1) + i);
        return k + "/" + k;
    };
    for (int j = 0; j < rings; ++j) {
        for (int i = 0; i < segments; ++i) {
            obj += "f " + corner(i, j) + " " + corner(i, j + 1) + " " + corner(i + 1, j + 1) + "\n";
            obj += "f " + corner(i, j) + " " + corner(i + 1, j + 1) + " " + corner(i + 1, j) + "\n";
        }
    }
    return obj;
}

// The number of vertices sphere_obj writes.
inline int sphere_obj_vertices(int segments, int rings) {
    return (segments + 1) * (rings + 1);
}

}  // namespace lumo3d::tools::scene
