#pragma once
// The torus the benchmarks draw, as plain numbers: its points, its triangles with their colours and
// texture corners, and the camera that sees it. Fineness k divides the ring into 24 k steps and the
// tube into 12 k, for 576 k^2 triangles; every fineness fills the same part of the screen.

#include <array>
#include <cstdint>
#include <vector>

namespace lumo3d::benchmarks {

struct TorusTriangle {
    std::array<int, 3> points{};
    std::array<int, 3> square_corners{};  // 0..3: which corner of the texture square each point takes
    std::uint8_t colour = 0;              // both dots of a frame byte in one colour
    int around = 0;                       // the ring step the triangle belongs to
    std::array<double, 3> centre{};
    std::array<double, 3> inward{};  // unit normal into the tube
};

struct TorusMesh {
    int steps_around = 0;
    int steps_tube = 0;
    std::vector<std::array<double, 3>> points{};  // ring step a, tube step t at a * steps_tube + t
    std::vector<TorusTriangle> triangles{};       // ring step by ring step
};

TorusMesh torus_mesh(int fineness);

// The camera: the torus tilted by 60 degrees about X, 300 in front of the eye, projected with a
// scale of 256 onto a field of 640 x 400 units, two units a pixel of the 320 x 200 frame.
inline constexpr double camera_distance = 300;
inline constexpr double camera_cos = 0.5;
inline constexpr double camera_sin = 0.8660254037844386;
inline constexpr double projection_scale = 256;
inline constexpr double units_per_pixel = 2;
inline constexpr int texture_side = 64;

}  // namespace lumo3d::benchmarks
