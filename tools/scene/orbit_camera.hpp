#pragma once
// A camera that a viewer turns about the scene's centre, moves nearer and farther, and moves
// about, on top of the scene's own camera (animated or not): the window of `lumo3d view` and
// the web page drive it from their keys and mouse. Pure logic, no window in it.
//
// The scene's centre is the middle of the box around every model's vertices at frame 0, in the
// axes the camera is given in (after the world rotation of the two-stage form). What the viewer
// did is kept apart from the scene's camera and applied to it frame by frame:
//   turns     about the vertical through the centre (left, right) and about the camera's own
//             horizontal axis through the centre (up, down): the camera swings round the
//             centre and keeps looking at it as it did, so the scene seems to turn the way
//             the arrow points or the mouse is dragged; tilting stops short of straight up or
//             down (85 degrees);
//   distance  nearer or farther from the centre by a tenth at a time (a camera standing on
//             the centre moves along its view instead);
//   moves     forward, back, left and right along the camera's own axes, the centre with it,
//             a thirty-second of the scene's size a step.
// Every placement comes out as a scene file can give it: whole model units and whole degrees
// (a camera set so in the scene file renders the same picture). Until the viewer acts, and
// after reset, the placement is the scene's camera itself.

#include <cstdint>

#include "tools/scene/camera_placement.hpp"
#include "tools/scene/compiled_scene.hpp"

namespace lumo3d::tools::scene {

// The box around the scene's models at frame 0, in world units; empty when it has none.
struct SceneBounds {
    Triple low{};
    Triple high{};
    bool empty = true;
};
SceneBounds scene_bounds(const CompiledScene& scene);

enum class OrbitAction : std::uint8_t {
    turn_left,  // the scene turns left: the camera swings right round the centre
    turn_right,
    turn_up,  // the scene's near side goes up: the camera swings down round the centre
    turn_down,
    nearer,
    farther,
    forward,
    backward,
    left,
    right,
    reset,  // back to the scene's camera
};

class OrbitCamera {
public:
    // A turn of an arrow key, and of one dot dragged, in angle units.
    static constexpr std::int32_t turn_step = 5 * angle_units_per_degree;
    static constexpr std::int32_t drag_step = angle_units_per_degree / 4;
    // The steepest the camera is tilted to, in degrees.
    static constexpr double steepest_degrees = 85;
    // Nearer and farther: the distance to the centre goes by 9/10 a step, up to these many.
    static constexpr std::int32_t nearest_steps = 40;
    static constexpr std::int32_t farthest_steps = -40;

    explicit OrbitCamera(const CompiledScene& scene) { set_scene(scene); }

    // A reloaded scene: its centre and step, with what the viewer did kept.
    void set_scene(const CompiledScene& scene);

    // `scene_camera` is the scene's own camera at the frame shown (moves go along its axes as
    // the viewer sees them).
    void apply(OrbitAction action, const CameraPlacement& scene_camera);
    // A mouse drag of dx dots to the right and dy dots down: the scene follows the mouse.
    void drag(std::int32_t dx, std::int32_t dy, const CameraPlacement& scene_camera);

    // Where the camera is for a frame whose own camera is `scene_camera`.
    CameraPlacement placement(const CameraPlacement& scene_camera) const;

    // Whether the viewer has moved the camera from the scene's.
    bool moved() const { return m_yaw != 0 || m_pitch != 0 || m_distance_steps != 0 || m_shift != Triple{}; }
    const Triple& centre() const { return m_centre; }
    std::int32_t move_step() const { return m_move_step; }

private:
    void tilt(std::int32_t units, const CameraPlacement& scene_camera);
    void shift(double right, double forward, const CameraPlacement& scene_camera);
    double distance(const CameraPlacement& scene_camera) const;

    Triple m_centre{};
    std::int32_t m_move_step = 1;
    // What the viewer did: turns in angle units, steps of distance, the shift of camera and centre.
    std::int32_t m_yaw = 0;
    std::int32_t m_pitch = 0;
    std::int32_t m_distance_steps = 0;
    Triple m_shift{};
};

}  // namespace lumo3d::tools::scene
