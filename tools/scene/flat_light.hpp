#pragma once
// The light of a model's `shade`: a light from above, left and in front of the axes it is fixed
// in, which darkens flat colours by how far their faces turn away from it (textured faces show
// their texels as they are). Fixed in the model's own axes (`light = "model"`) it turns with the
// model, and each face keeps one colour, chosen with the palette. Fixed in the world or to the
// camera, it stays where it is while the model turns: the scene machine colours each lit face
// anew every frame from the view rotation the service wrote into its node, through the colour
// bytes of the polygon records, at the cost of a few multiplications a face and a byte written
// where the colour changes. Those colours come from a table made with the palette: the facing
// in `light_levels` steps, each with its colour byte.

#include <array>
#include <cstdint>
#include <vector>

#include "tools/scene/compiled_scene.hpp"

namespace lumo3d::tools::scene {

// How much a face looks toward the light, 0 (turned away, or edge-on) to 1, from its normal as
// the service keeps it (pointing into the solid, 1024 long) in the axes the light is fixed in.
double facing_light(double x, double y, double z);
// The light's direction (toward it, 1 long) in the axes it is fixed in.
std::array<double, 3> light_direction();

// The rotation function 12 makes for `angle_units` (whole degrees, about Y, then X, then Z), in
// floating point: its rows are the images of the axes, 1 long.
using Rotation = std::array<double, 9>;
Rotation rotation_of(const Triple& angle_units);
std::array<double, 3> turned(const std::array<double, 3>& v, const Rotation& m);  // v times m, a row
Rotation product(const Rotation& a, const Rotation& b);                           // a, then b
Rotation transposed(const Rotation& m);

// `c` lit: `strength` 0 keeps it, 1 leaves faces turned from the light black.
Colour lit_colour(Colour c, double strength, double facing);

inline constexpr int light_levels = 64;

// For each model, its lit polygons' colour bytes at every level of facing.
class FlatLightTable {
public:
    FlatLightTable(const CompiledScene& scene);

    bool empty() const { return m_empty; }
    // The colour byte of lit polygon `k` (of CompiledModel::lit) of model `model`, facing `facing`.
    std::uint8_t byte(std::size_t model, std::size_t k, double facing) const;

private:
    // Per model, per lit polygon: the row of its colour in m_bytes.
    std::vector<std::vector<std::uint32_t>> m_rows;
    std::vector<std::array<std::uint8_t, light_levels + 1>> m_bytes;
    bool m_empty = true;
};

}  // namespace lumo3d::tools::scene
