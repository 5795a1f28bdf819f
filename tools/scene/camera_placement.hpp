#pragma once
// Where the camera stands and how it is turned for one frame, as a scene file gives it: a
// position in model units and angles in angle units (sixteenths of a degree; function 12 gets
// them rounded to whole degrees). The scene's own camera, or one a viewer moved.

#include <cstdint>

#include "tools/scene/compiled_scene.hpp"

namespace lumo3d::tools::scene {

struct CameraPlacement {
    Triple position{};
    Triple angles{};
    bool operator==(const CameraPlacement&) const = default;
};

// The scene's camera at a frame, from its key frames.
inline CameraPlacement scene_camera_at(const CompiledScene& scene, std::int32_t frame) {
    return CameraPlacement{camera_position_at(scene, frame), camera_angles_at(scene, frame)};
}

}  // namespace lumo3d::tools::scene
