#pragma once
// A scene file's text with its camera set to a placement: what a viewer's camera shows is what
// this file renders.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/scene/camera_placement.hpp"

namespace lumo3d::tools::scene {

inline std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The [camera] table of `toml` with `camera`'s position and angles in place of its own.
inline std::string with_camera(const std::string& toml, const CameraPlacement& camera) {
    const auto triple = [](const Triple& t, int unit) {
        return "[" + std::to_string(t[0] / static_cast<double>(unit)) + ", " +
               std::to_string(t[1] / static_cast<double>(unit)) + ", " +
               std::to_string(t[2] / static_cast<double>(unit)) + "]";
    };
    std::string text = toml;
    const std::size_t camera_table = text.find("[camera]\n");
    const std::size_t next_table = text.find("\n[", camera_table + 1);
    std::string lines = text.substr(camera_table, next_table - camera_table);
    std::string kept;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = std::min(lines.find('\n', at), lines.size());
        const std::string line = lines.substr(at, end - at);
        if (!line.starts_with("position") && !line.starts_with("angles")) {
            kept += line + "\n";
        }
        at = end + 1;
    }
    kept += "position = " + triple(camera.position, 1) + "\nangles = " + triple(camera.angles, angle_units_per_degree);
    return text.replace(camera_table, next_table - camera_table, kept);
}

}  // namespace lumo3d::tools::scene
