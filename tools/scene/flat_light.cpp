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
    const double length = std::sqrt(light_x * light_x + light_y * light_y + light_z * light_z) * 1024;
    return std::max(0.0, -(x * light_x + y * light_y + z * light_z) / length);
}

std::array<double, 3> light_direction() {
    const double length = std::sqrt(light_x * light_x + light_y * light_y + light_z * light_z);
    return {light_x / length, light_y / length, light_z / length};
}

Colour lit_colour(Colour c, double strength, double facing) {
    if (strength <= 0) {
        return c;
    }
    const double f = 1 - strength + strength * facing;
    const auto part = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * f), 0L, 255L));
    };
    return Colour{part(c.red), part(c.green), part(c.blue)};
}

FlatLightTable::FlatLightTable(const CompiledScene& scene) {
    std::map<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, double>, std::uint32_t> rows;
    for (const CompiledModel& m : scene.models) {
        std::vector<std::uint32_t>& model_rows = m_rows.emplace_back();
        for (const LitPolygon& p : m.lit) {
            const auto key = std::tuple{p.colour.red, p.colour.green, p.colour.blue, m.shade};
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
    const auto level = static_cast<std::size_t>(std::lround(std::clamp(facing, 0.0, 1.0) * light_levels));
    return m_bytes[m_rows[model][k]][level];
}

}  // namespace lumo3d::tools::scene
