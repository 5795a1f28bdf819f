/*
 * Works out how strongly flat faces are lit and turns that into colour bytes. One fixed light
 * direction serves both the facing of a normal and callers who want the vector itself; the matrix
 * helpers treat vectors as rows, so rotations compose from left to right. The table is filled once
 * from the compiled models and the palette, after which a lookup costs two index steps and a
 * rounding, with no palette search.
 */
#include "tools/scene/flat_light.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace lumo3d::tools::scene {

namespace {

constexpr double light_x = -0.40, light_y = 0.80, light_z = -0.45;

}  // namespace

double facing_light(double x, double y, double z) {
    // The normal's length of 1024 is divided out together with the light's own. Since normals
    // point into the solid, the sign is turned: a face looking straight up has normal (0, -1024,
    // 0) and gets about 0.8, while a negative result, a face turned away, becomes 0.
    const double length = std::sqrt(light_x * light_x + light_y * light_y + light_z * light_z) * 1024;
    return std::max(0.0, -(x * light_x + y * light_y + z * light_z) / length);
}

std::array<double, 3> light_direction() {
    const double length = std::sqrt(light_x * light_x + light_y * light_y + light_z * light_z);
    return {light_x / length, light_y / length, light_z / length};
}

Rotation rotation_of(const Triple& angle_units) {
    const double pi = 3.14159265358979323846;
    // Rounding to whole degrees first keeps this matrix at the angles function 12 is given; the
    // exact angles could differ from them by up to half a degree.
    const auto radians = [&](std::size_t axis) { return whole_degrees(angle_units[axis]) * pi / 180; };
    const double cx = std::cos(radians(0)), sx = std::sin(radians(0));
    const double cy = std::cos(radians(1)), sy = std::sin(radians(1));
    const double cz = std::cos(radians(2)), sz = std::sin(radians(2));
    // Each axis turned as function 2 turns a vector: about Y, then X, then Z.
    const auto turn = [&](double x, double y, double z) {
        const double x1 = x * cy - z * sy, z1 = x * sy + z * cy;
        const double y2 = y * cx + z1 * sx, z2 = z1 * cx - y * sx;
        return std::array<double, 3>{x1 * cz + y2 * sz, y2 * cz - x1 * sz, z2};
    };
    const std::array<double, 3> rows[3] = {turn(1, 0, 0), turn(0, 1, 0), turn(0, 0, 1)};
    Rotation m{};
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            m[3 * r + c] = rows[r][c];
        }
    }
    return m;
}

std::array<double, 3> turned(const std::array<double, 3>& v, const Rotation& m) {
    return {v[0] * m[0] + v[1] * m[3] + v[2] * m[6], v[0] * m[1] + v[1] * m[4] + v[2] * m[7],
            v[0] * m[2] + v[1] * m[5] + v[2] * m[8]};
}

// Turning a vector by the result equals turning it by `a` and then by `b`; swapping the arguments
// gives another rotation.
Rotation product(const Rotation& a, const Rotation& b) {
    Rotation m{};
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            m[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
        }
    }
    return m;
}

// For a rotation this is also the inverse, as its rows are 1 long and at right angles.
Rotation transposed(const Rotation& m) {
    return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
}

Colour lit_colour(Colour c, double strength, double facing) {
    if (strength <= 0) {
        return c;
    }
    // The factor runs from 1 - strength for a face turned away to 1 for one facing the light:
    // strength 0.5 and facing 0.5 give 0.75, so a part of 200 becomes 150.
    const double f = 1 - strength + strength * facing;
    const auto part = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * f), 0L, 255L));
    };
    return Colour{part(c.red), part(c.green), part(c.blue)};
}

FlatLightTable::FlatLightTable(const CompiledScene& scene) {
    std::map<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, double>, std::uint32_t> rows;
    for (const CompiledModel& m : scene.models) {
        // A model without lit polygons still gets an empty list, so that indices here match those
        // of scene.models. Models appended to the scene afterwards have no rows.
        std::vector<std::uint32_t>& model_rows = m_rows.emplace_back();
        for (const LitPolygon& p : m.lit) {
            const auto key = std::tuple{p.colour.red, p.colour.green, p.colour.blue, m.shade};
            // The size is read before the row is appended, so it is the new row's index. Polygons
            // with equal colour and shade share one row.
            auto [at, added] = rows.emplace(key, static_cast<std::uint32_t>(m_bytes.size()));
            if (added) {
                std::array<std::uint8_t, light_levels + 1>& row = m_bytes.emplace_back();
                for (int level = 0; level <= light_levels; ++level) {
                    const Colour c = lit_colour(p.colour, m.shade, static_cast<double>(level) / light_levels);
                    row[static_cast<std::size_t>(level)] = flat_colour_byte(c, scene.palette, scene.palette_used);
                }
            }
            model_rows.push_back(at->second);
            m_empty = false;
        }
    }
}

std::uint8_t FlatLightTable::byte(std::size_t model, std::size_t k, double facing) const {
    // Clamping keeps the level within the row's 65 entries; a facing of 0.5 picks level 32.
    const auto level = static_cast<std::size_t>(std::lround(std::clamp(facing, 0.0, 1.0) * light_levels));
    return m_bytes[m_rows[model][k]][level];
}

}  // namespace lumo3d::tools::scene
