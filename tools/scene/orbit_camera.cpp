#include "tools/scene/orbit_camera.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace lumo3d::tools::scene {

namespace {

// Host geometry in double: the placements it gives are rounded to whole units and degrees, so
// that a camera of a scene file can stand for them.
struct Vec {
    double x = 0, y = 0, z = 0;
};

Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, double f) {
    return {a.x * f, a.y * f, a.z * f};
}
double length(Vec v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
Vec vec(const Triple& t) {
    return {static_cast<double>(t[0]), static_cast<double>(t[1]), static_cast<double>(t[2])};
}

// A rotation acting on column vectors, m[3 * row + column]: its columns are the images of the
// x, y and z axes, the rows of function 12's matrix.
struct Rotation {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vec column(int c) const {
        const auto at = static_cast<std::size_t>(c);
        return {m[at], m[3 + at], m[6 + at]};
    }
};

Rotation operator*(const Rotation& a, const Rotation& b) {
    Rotation r;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            r.m[3 * i + j] = a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j] + a.m[3 * i + 2] * b.m[6 + j];
        }
    }
    return r;
}
Vec operator*(const Rotation& a, Vec v) {
    return {a.m[0] * v.x + a.m[1] * v.y + a.m[2] * v.z, a.m[3] * v.x + a.m[4] * v.y + a.m[5] * v.z,
            a.m[6] * v.x + a.m[7] * v.y + a.m[8] * v.z};
}
Rotation transposed(const Rotation& a) {
    Rotation t;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            t.m[3 * i + j] = a.m[3 * j + i];
        }
    }
    return t;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// The service's turns (function 2): about Y (1, 0, 0) goes to (c, 0, s), about X (0, 1, 0) to
// (0, c, -s), about Z (1, 0, 0) to (c, -s, 0).
Rotation about_y(double deg) {
    const double c = std::cos(radians(deg)), s = std::sin(radians(deg));
    return Rotation{{c, 0, -s, 0, 1, 0, s, 0, c}};
}
Rotation about_x(double deg) {
    const double c = std::cos(radians(deg)), s = std::sin(radians(deg));
    return Rotation{{1, 0, 0, 0, c, s, 0, -s, c}};
}
Rotation about_z(double deg) {
    const double c = std::cos(radians(deg)), s = std::sin(radians(deg));
    return Rotation{{c, s, 0, -s, c, 0, 0, 0, 1}};
}

// Function 12's rotation for whole degrees: Y first, then X, then Z.
Rotation rotation_of(double x, double y, double z) {
    return about_z(z) * about_x(x) * about_y(y);
}
Rotation rotation_of_units(const Triple& units) {
    return rotation_of(whole_degrees(units[0]), whole_degrees(units[1]), whole_degrees(units[2]));
}

// The angles of function 12 that give `r`, in whole degrees from -180 to 180. The image of the
// y axis is (cos b sin g, cos b cos g, -sin b), and the z components of the images of x and z
// are sin a cos b and cos a cos b. Looking straight up or down (cos b = 0) only g - a counts:
// a is 0 and the image of x, (cos g, -sin g, 0), gives g.
std::array<std::int32_t, 3> whole_angles_of(const Rotation& r) {
    const double b = degrees(std::asin(std::clamp(-r.m[7], -1.0, 1.0)));
    const bool straight = std::hypot(r.m[1], r.m[4]) < 1e-9;
    const double g = straight ? degrees(std::atan2(-r.m[3], r.m[0])) : degrees(std::atan2(r.m[1], r.m[4]));
    const double a = straight ? 0 : degrees(std::atan2(r.m[6], r.m[8]));
    const auto whole = [](double d) { return static_cast<std::int32_t>(std::lround(d)); };
    return {whole(b), whole(a), whole(g)};
}

// Node positions are kept below 2^21 so that the service's sums stay exact; the camera too.
constexpr double position_limit = 2'000'000;

std::int32_t whole_units(double v) {
    return static_cast<std::int32_t>(std::lround(std::clamp(v, -position_limit, position_limit)));
}

double distance_factor(std::int32_t steps) {
    return std::pow(0.9, steps);
}

// Where the viewer's turns put the scene camera's axes: about the vertical after the camera's
// own rotation, about the camera's horizontal axis before it.
Rotation turned(const CameraPlacement& scene_camera, std::int32_t yaw, std::int32_t pitch) {
    const double per_degree = angle_units_per_degree;
    return about_y(yaw / per_degree) * rotation_of_units(scene_camera.angles) * about_x(pitch / per_degree);
}

}  // namespace

SceneBounds scene_bounds(const CompiledScene& scene) {
    SceneBounds bounds;
    std::array<double, 3> low{}, high{};
    low.fill(std::numeric_limits<double>::max());
    high.fill(std::numeric_limits<double>::lowest());
    // Each node's axes and origin in the world: a root's through the world rotation (two-stage
    // form only), a child's through its parent's.
    std::vector<Rotation> axes(scene.nodes.size());
    std::vector<Vec> origins(scene.nodes.size());
    const Triple& w = scene.world_angles;
    const Rotation world = scene.transform == TransformForm::two_stage ? rotation_of_units(w) : Rotation{};
    for (std::size_t i = 0; i < scene.nodes.size(); ++i) {
        const CompiledNode& node = scene.nodes[i];
        const bool root = node.parent < 0 || static_cast<std::size_t>(node.parent) >= i;
        const Rotation& parent_axes = root ? world : axes[static_cast<std::size_t>(node.parent)];
        const Vec parent_origin = root ? Vec{} : origins[static_cast<std::size_t>(node.parent)];
        axes[i] = parent_axes * rotation_of_units(angles_at(node, 0));
        origins[i] = parent_origin + parent_axes * vec(position_at(node, 0));
        for (const int m : node.models) {
            const auto& vertices = scene.models[static_cast<std::size_t>(m)].records.vertices;
            for (const Vector3& v : vertices) {
                const Vec p = origins[i] + axes[i] * Vec{static_cast<double>(v.x), static_cast<double>(v.y),
                                                         static_cast<double>(v.z)};
                const std::array<double, 3> c{p.x, p.y, p.z};
                for (std::size_t k = 0; k < 3; ++k) {
                    low[k] = std::min(low[k], c[k]);
                    high[k] = std::max(high[k], c[k]);
                }
                bounds.empty = false;
            }
        }
    }
    if (!bounds.empty) {
        for (std::size_t k = 0; k < 3; ++k) {
            bounds.low[k] = whole_units(low[k]);
            bounds.high[k] = whole_units(high[k]);
        }
    }
    return bounds;
}

void OrbitCamera::set_scene(const CompiledScene& scene) {
    const SceneBounds bounds = scene_bounds(scene);
    m_centre = Triple{};
    m_move_step = 16;
    if (!bounds.empty) {
        std::int32_t extent = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            m_centre[k] = static_cast<std::int32_t>(
                std::floor((static_cast<double>(bounds.low[k]) + static_cast<double>(bounds.high[k])) / 2));
            extent = std::max(extent, bounds.high[k] - bounds.low[k]);
        }
        m_move_step = std::max(1, extent / 32);
    }
}

double OrbitCamera::distance(const CameraPlacement& scene_camera) const {
    return length(vec(scene_camera.position) - vec(m_centre)) * distance_factor(m_distance_steps);
}

void OrbitCamera::apply(OrbitAction action, const CameraPlacement& scene_camera) {
    // A camera this near the centre has no line to it to move along.
    constexpr double nearest_distance = 2;
    switch (action) {
        case OrbitAction::turn_left:
            m_yaw += turn_step;
            break;
        case OrbitAction::turn_right:
            m_yaw -= turn_step;
            break;
        case OrbitAction::turn_up:
            tilt(turn_step, scene_camera);
            break;
        case OrbitAction::turn_down:
            tilt(-turn_step, scene_camera);
            break;
        case OrbitAction::nearer:
            if (distance(scene_camera) * 0.9 < nearest_distance) {
                shift(0, 1, scene_camera);
            } else if (m_distance_steps < nearest_steps) {
                ++m_distance_steps;
            }
            break;
        case OrbitAction::farther:
            if (distance(scene_camera) < nearest_distance) {
                shift(0, -1, scene_camera);
            } else if (m_distance_steps > farthest_steps) {
                --m_distance_steps;
            }
            break;
        case OrbitAction::forward:
            shift(0, 1, scene_camera);
            break;
        case OrbitAction::backward:
            shift(0, -1, scene_camera);
            break;
        case OrbitAction::left:
            shift(-1, 0, scene_camera);
            break;
        case OrbitAction::right:
            shift(1, 0, scene_camera);
            break;
        case OrbitAction::reset:
            m_yaw = m_pitch = m_distance_steps = 0;
            m_shift = Triple{};
            break;
    }
}

void OrbitCamera::drag(std::int32_t dx, std::int32_t dy, const CameraPlacement& scene_camera) {
    m_yaw -= dx * drag_step;
    tilt(-dy * drag_step, scene_camera);
}

// The camera tilts a degree at a time, each checked: a tilt that would turn the view steeper
// than the steepest, or turn the camera over (its up axis pointing down), stops at the last
// part of it short of that (halving the part), so that dragging on stops at the limit. A scene
// camera that is steeper or turned over already may be tilted back towards level.
void OrbitCamera::tilt(std::int32_t units, const CameraPlacement& scene_camera) {
    const double steepest = std::sin(radians(steepest_degrees));
    constexpr double level = -1e-9;
    const auto steepness = [&](std::int32_t pitch) { return std::abs(turned(scene_camera, m_yaw, pitch).column(2).y); };
    const auto upright = [&](std::int32_t pitch) { return turned(scene_camera, m_yaw, pitch).column(1).y; };
    const auto allowed = [&](std::int32_t pitch) {
        return (steepness(pitch) <= steepest || steepness(pitch) < steepness(m_pitch)) &&
               (upright(pitch) >= level || upright(pitch) > upright(m_pitch));
    };
    for (std::int32_t left = units; left != 0;) {
        std::int32_t part = std::clamp(left, -angle_units_per_degree, angle_units_per_degree);
        while (part != 0 && !allowed(m_pitch + part)) {
            part /= 2;
        }
        if (part == 0) {
            return;
        }
        m_pitch += part;
        left -= part;
    }
}

void OrbitCamera::shift(double right, double forward, const CameraPlacement& scene_camera) {
    const CameraPlacement now = placement(scene_camera);
    const Rotation axes = rotation_of_units(now.angles);
    const Vec by = (axes.column(0) * right + axes.column(2) * forward) * m_move_step;
    const Vec shifted = vec(m_shift) + by;
    m_shift = Triple{whole_units(shifted.x), whole_units(shifted.y), whole_units(shifted.z)};
}

CameraPlacement OrbitCamera::placement(const CameraPlacement& scene_camera) const {
    if (!moved()) {
        return scene_camera;
    }
    // The camera keeps the centre where it saw it: the offset from the centre, in the scene
    // camera's axes, is carried over into the turned axes, nearer or farther.
    const Rotation own = rotation_of_units(scene_camera.angles);
    const Vec offset = transposed(own) * (vec(scene_camera.position) - vec(m_centre));
    const std::array<std::int32_t, 3> whole = whole_angles_of(turned(scene_camera, m_yaw, m_pitch));
    // The position follows the axes the service will use, the angles rounded to whole degrees.
    const Rotation axes = rotation_of(whole[0], whole[1], whole[2]);
    const Vec position = vec(m_centre) + vec(m_shift) + axes * (offset * distance_factor(m_distance_steps));
    CameraPlacement placed;
    placed.position = Triple{whole_units(position.x), whole_units(position.y), whole_units(position.z)};
    for (std::size_t k = 0; k < 3; ++k) {
        placed.angles[k] = whole[k] * angle_units_per_degree;
    }
    return placed;
}

}  // namespace lumo3d::tools::scene
