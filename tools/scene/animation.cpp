#include "tools/scene/compiled_scene.hpp"

namespace lumo3d::tools::scene {

namespace {

Triple interpolate(const Triple& a, const Triple& b, std::int32_t step, std::int32_t steps) {
    Triple t{};
    for (std::size_t i = 0; i < 3; ++i) {
        t[i] = static_cast<std::int32_t>(a[i] + (static_cast<std::int64_t>(b[i]) - a[i]) * step / steps);
    }
    return t;
}

template <typename Field>
Triple keyed(const std::vector<KeyFrame>& keys, std::int32_t frame, Field field) {
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (frame < keys[i].frame) {
            return interpolate(keys[i - 1].*field, keys[i].*field, frame - keys[i - 1].frame,
                               keys[i].frame - keys[i - 1].frame);
        }
    }
    return keys.back().*field;
}

}  // namespace

std::vector<KeyFrame> with_first_key(const KeyFrame& first, const std::vector<KeyFrame>& keys) {
    std::vector<KeyFrame> all{first};
    for (const KeyFrame& k : keys) {
        if (k.frame == 0) {
            all[0] = k;
        } else {
            all.push_back(k);
        }
    }
    return all;
}

Triple position_at(const CompiledNode& node, std::int32_t frame) {
    return keyed(node.keys, frame, &KeyFrame::position);
}

Triple angles_at(const CompiledNode& node, std::int32_t frame) {
    Triple a = keyed(node.keys, frame, &KeyFrame::angles);
    for (std::size_t i = 0; i < 3; ++i) {
        a[i] = static_cast<std::int32_t>(a[i] + static_cast<std::int64_t>(node.spin[i]) * frame);
    }
    return a;
}

Triple camera_position_at(const CompiledScene& scene, std::int32_t frame) {
    return keyed(scene.camera_keys, frame, &KeyFrame::position);
}

Triple camera_angles_at(const CompiledScene& scene, std::int32_t frame) {
    return keyed(scene.camera_keys, frame, &KeyFrame::angles);
}

std::int16_t whole_degrees(std::int32_t angle_units) {
    // Nearest whole degree, halves upward: floor((u + 8) / 16), then into 0..359.
    const std::int64_t d =
        (static_cast<std::int64_t>(angle_units) + angle_units_per_degree / 2) >= 0
            ? (static_cast<std::int64_t>(angle_units) + angle_units_per_degree / 2) / angle_units_per_degree
            : -((-(static_cast<std::int64_t>(angle_units) + angle_units_per_degree / 2) + angle_units_per_degree - 1) /
                angle_units_per_degree);
    return static_cast<std::int16_t>(((d % 360) + 360) % 360);
}

}  // namespace lumo3d::tools::scene
