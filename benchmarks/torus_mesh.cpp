#include "benchmarks/torus_mesh.hpp"

#include <cmath>
#include <numbers>

namespace lumo3d::benchmarks {

namespace {

constexpr double ring_radius = 120;
constexpr double tube_radius = 50;

}  // namespace

TorusMesh torus_mesh(int fineness) {
    TorusMesh mesh{.steps_around = 24 * fineness, .steps_tube = 12 * fineness};
    for (int a = 0; a < mesh.steps_around; ++a) {
        const double around = 2 * std::numbers::pi * a / mesh.steps_around;
        for (int t = 0; t < mesh.steps_tube; ++t) {
            const double tube = 2 * std::numbers::pi * t / mesh.steps_tube;
            const double r = ring_radius + tube_radius * std::cos(tube);
            mesh.points.push_back({r * std::cos(around), tube_radius * std::sin(tube), r * std::sin(around)});
        }
    }
    const auto index = [&](int a, int t) { return (a % mesh.steps_around) * mesh.steps_tube + t % mesh.steps_tube; };
    for (int a = 0; a < mesh.steps_around; ++a) {
        const double around = 2 * std::numbers::pi * (a + 0.5) / mesh.steps_around;
        const std::array<double, 3> axis{ring_radius * std::cos(around), 0, ring_radius * std::sin(around)};
        for (int t = 0; t < mesh.steps_tube; ++t) {
            const std::array<int, 4> quad = {index(a, t), index(a + 1, t), index(a + 1, t + 1), index(a, t + 1)};
            for (const auto& corners : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
                TorusTriangle triangle{.square_corners = corners,
                                       .colour = static_cast<std::uint8_t>(0x11 * (1 + (a + t) % 15)),
                                       .around = a};
                for (std::size_t c = 0; c < 3; ++c) {
                    triangle.points[c] = quad[static_cast<std::size_t>(corners[c])];
                    for (std::size_t k = 0; k < 3; ++k) {
                        triangle.centre[k] += mesh.points[static_cast<std::size_t>(triangle.points[c])][k] / 3;
                    }
                }
                std::array<double, 3> in{};
                for (std::size_t k = 0; k < 3; ++k) {
                    in[k] = axis[k] - triangle.centre[k];
                }
                const double length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
                for (std::size_t k = 0; k < 3; ++k) {
                    triangle.inward[k] = in[k] / length;
                }
                mesh.triangles.push_back(triangle);
            }
        }
    }
    return mesh;
}

}  // namespace lumo3d::benchmarks
