#pragma once
// A polygon mesh on the host side, before it becomes service records: the shape of a Wavefront
// OBJ file (right-handed, y up, faces counter-clockwise seen from outside) with its materials.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/scene/scene_description.hpp"

namespace lumo3d::tools::scene {

struct Point3 {
    double x = 0, y = 0, z = 0;
};

struct MeshMaterial {
    std::string name;
    Colour colour{200, 200, 200};
    std::optional<std::filesystem::path> texture;  // map_Kd
    std::optional<std::array<int, 2>> texture_size;
    bool transparent = false;
};

struct MeshFace {
    std::vector<int> vertices;                     // into Mesh::positions
    std::vector<std::array<double, 2>> texcoords;  // one per vertex, or none
    int material = 0;                              // into Mesh::materials
    SourcePlace place;                             // where the face was read, for messages
};

struct Mesh {
    std::vector<Point3> positions;
    std::vector<MeshFace> faces;
    std::vector<MeshMaterial> materials;
    std::vector<std::string> warnings;  // what reading the files left out, each with its place
};

}  // namespace lumo3d::tools::scene
