// The viewer's camera: the scene's own until it is moved and after reset, turns and distances
// about the scene's centre, moves along the camera's axes, the tilt's limit, the centre of a
// tree of nodes; and a turned camera renders what the same camera set in the scene file renders.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "tests/tools/scene/scene_pictures.hpp"
#include "tests/tools/scene/scene_with_camera.hpp"
#include "tools/scene/orbit_camera.hpp"
#include "tools/scene/scene_file.hpp"

namespace lumo3d::tools::scene {
namespace {

constexpr std::int32_t degree = angle_units_per_degree;

CompiledScene compiled(const std::string& toml) {
    return compile_scene(parse_scene_text(toml, "orbit.toml"));
}

// A cube of 100 at the origin, the camera 400 in front of it looking at it.
const std::string cube_scene = R"([camera]
position = [0, 0, -400]
[models.cube]
shape = "cube"
size = 100
[[node]]
name = "cube"
models = ["cube"]
)";

CameraPlacement placed(const OrbitCamera& camera, const CompiledScene& scene, std::int32_t frame = 0) {
    return camera.placement(scene_camera_at(scene, frame));
}

void apply(OrbitCamera& camera, const CompiledScene& scene, OrbitAction action, int times = 1) {
    for (int i = 0; i < times; ++i) {
        camera.apply(action, scene_camera_at(scene, 0));
    }
}

TEST(OrbitCamera, IsTheScenesOwnCameraUntilMovedAndAfterReset) {
    // An animated camera keeps its animation while nobody moves it.
    const CompiledScene scene = compiled(R"([scene]
frames = 10
[camera]
position = [10, 20, -300]
angles = [-12.5, 3, 0]
[[camera.key]]
frame = 9
position = [50, 20, -200]
)" + cube_scene.substr(cube_scene.find("[models")));
    OrbitCamera camera(scene);
    EXPECT_FALSE(camera.moved());
    for (const std::int32_t frame : {0, 4, 9}) {
        EXPECT_EQ(placed(camera, scene, frame), scene_camera_at(scene, frame)) << "frame " << frame;
    }
    apply(camera, scene, OrbitAction::turn_left);
    apply(camera, scene, OrbitAction::forward);
    apply(camera, scene, OrbitAction::nearer);
    EXPECT_TRUE(camera.moved());
    EXPECT_NE(placed(camera, scene, 4), scene_camera_at(scene, 4));
    apply(camera, scene, OrbitAction::reset);
    EXPECT_FALSE(camera.moved());
    EXPECT_EQ(placed(camera, scene, 4), scene_camera_at(scene, 4));
}

std::vector<OrbitAction> joined(std::vector<OrbitAction> first, const std::vector<OrbitAction>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

struct TurnCase {
    const char* what;
    std::vector<OrbitAction> actions;
    CameraPlacement expected;
};

TEST(OrbitCamera, TurnsAndDistancesKeepTheCentreInView) {
    const CompiledScene scene = compiled(cube_scene);
    const double r10 = 400 * std::sin(10 * std::numbers::pi / 180);
    const double c10 = 400 * std::cos(10 * std::numbers::pi / 180);
    const std::vector<TurnCase> cases = {
        // The scene turns left: the camera swings right round it, turned 90 degrees to face it.
        {"left 90", std::vector<OrbitAction>(18, OrbitAction::turn_left), {{400, 0, 0}, {0, 90 * degree, 0}}},
        {"right 90", std::vector<OrbitAction>(18, OrbitAction::turn_right), {{-400, 0, 0}, {0, -90 * degree, 0}}},
        // Its near side goes up: the camera swings down and looks up at it.
        {"up 10",
         {OrbitAction::turn_up, OrbitAction::turn_up},
         {{0, -static_cast<std::int32_t>(std::lround(r10)), -static_cast<std::int32_t>(std::lround(c10))},
          {10 * degree, 0, 0}}},
        {"down 10",
         {OrbitAction::turn_down, OrbitAction::turn_down},
         {{0, static_cast<std::int32_t>(std::lround(r10)), -static_cast<std::int32_t>(std::lround(c10))},
          {-10 * degree, 0, 0}}},
        {"nearer", {OrbitAction::nearer}, {{0, 0, -360}, {0, 0, 0}}},
        {"farther twice", {OrbitAction::farther, OrbitAction::farther}, {{0, 0, -494}, {0, 0, 0}}},
        // A step is a thirty-second of the scene's size: 100 / 32 = 3.
        {"forward", {OrbitAction::forward}, {{0, 0, -397}, {0, 0, 0}}},
        {"back and right", {OrbitAction::backward, OrbitAction::right}, {{3, 0, -403}, {0, 0, 0}}},
        {"left", {OrbitAction::left}, {{-3, 0, -400}, {0, 0, 0}}},
        // Moves take the centre along: a turn then swings about the moved centre (3 right).
        {"right then turn",
         joined({OrbitAction::right}, std::vector<OrbitAction>(18, OrbitAction::turn_left)),
         {{403, 0, 0}, {0, 90 * degree, 0}}},
    };
    for (const TurnCase& c : cases) {
        OrbitCamera camera(scene);
        EXPECT_EQ(camera.centre(), (Triple{0, 0, 0}));
        for (const OrbitAction a : c.actions) {
            camera.apply(a, scene_camera_at(scene, 0));
        }
        const CameraPlacement p = placed(camera, scene);
        EXPECT_EQ(p.position, c.expected.position) << c.what;
        EXPECT_EQ(p.angles, c.expected.angles) << c.what;
    }
}

TEST(OrbitCamera, DragTurnsAQuarterDegreeADotAndTheTiltStopsShortOfStraightDown) {
    const CompiledScene scene = compiled(cube_scene);
    OrbitCamera camera(scene);
    // 40 dots to the left: the scene follows the mouse, 10 degrees, as two left arrows.
    camera.drag(-40, 0, scene_camera_at(scene, 0));
    OrbitCamera keys(scene);
    apply(keys, scene, OrbitAction::turn_left, 2);
    EXPECT_EQ(placed(camera, scene), placed(keys, scene));
    // Dragging up on and on, by small moves and by one far one: the camera swings down to 85
    // degrees below the centre and no further, never over the top.
    OrbitCamera far(scene);
    far.drag(0, -4000, scene_camera_at(scene, 0));
    OrbitCamera small(scene);
    for (int i = 0; i < 100; ++i) {
        small.drag(0, -4, scene_camera_at(scene, 0));
    }
    for (const OrbitCamera* steep : {&far, &small}) {
        const CameraPlacement p = placed(*steep, scene);
        EXPECT_EQ(p.angles, (Triple{85 * degree, 0, 0}));
        EXPECT_EQ(p.position[1], -static_cast<std::int32_t>(std::lround(400 * std::sin(85 * std::numbers::pi / 180))));
        EXPECT_LT(p.position[2], 0) << "over the top";
    }
    // and back up again.
    far.drag(0, 4 * 5, scene_camera_at(scene, 0));
    EXPECT_EQ(placed(far, scene).angles[0], 80 * degree);
}

TEST(OrbitCamera, ACameraLookingStraightDownTurnsAboutTheVerticalAndTiltsOnlyBackTowardsLevel) {
    const CompiledScene scene = compiled("[camera]\nposition = [0, 400, 0]\nangles = [-90, 0, 0]\n" +
                                         cube_scene.substr(cube_scene.find("[models")));
    OrbitCamera camera(scene);
    apply(camera, scene, OrbitAction::turn_left, 6);
    const CameraPlacement spun = placed(camera, scene);
    EXPECT_EQ(spun.position, (Triple{0, 400, 0}));
    apply(camera, scene, OrbitAction::turn_down);
    EXPECT_EQ(placed(camera, scene), spun) << "steeper than straight down";
    apply(camera, scene, OrbitAction::turn_up);
    EXPECT_LT(placed(camera, scene).position[1], 400);
}

TEST(OrbitCamera, NearerAtTheCentreMovesAlongTheView) {
    // The camera stands on the cube's centre: nearer and farther move it as W and S.
    const CompiledScene scene =
        compiled("[camera]\nposition = [0, 0, 0]\n" + cube_scene.substr(cube_scene.find("[models")));
    OrbitCamera camera(scene);
    apply(camera, scene, OrbitAction::nearer);
    EXPECT_EQ(placed(camera, scene).position, (Triple{0, 0, 3}));
    apply(camera, scene, OrbitAction::farther, 2);
    EXPECT_EQ(placed(camera, scene).position, (Triple{0, 0, -3}));
}

TEST(OrbitCamera, TheCentreIsTheMiddleOfTheModelsOfTheWholeTree) {
    // A parent turned by 90 degrees about y carries its child from (0, 0, 500) to (-500, 0, 0)
    // of its own place, (1000, 0, 0): cubes of 100 from x = 450 to 1050.
    const CompiledScene scene = compiled(R"([models.cube]
shape = "cube"
size = 100
[[node]]
name = "parent"
position = [1000, 0, 0]
angles = [0, 90, 0]
models = ["cube"]
[[node]]
name = "child"
parent = "parent"
position = [0, 0, 500]
models = ["cube"]
)");
    const SceneBounds bounds = scene_bounds(scene);
    ASSERT_FALSE(bounds.empty);
    EXPECT_EQ(bounds.low, (Triple{450, -50, -50}));
    EXPECT_EQ(bounds.high, (Triple{1050, 50, 50}));
    EXPECT_EQ(OrbitCamera(scene).centre(), (Triple{750, 0, 0}));
    EXPECT_EQ(OrbitCamera(scene).move_step(), 600 / 32);
    EXPECT_TRUE(scene_bounds(compiled("[[node]]\nname = \"empty\"\n")).empty);
}

TEST(OrbitCamera, AKeyTurnsTheCameraAsTheSameCameraInTheSceneFile) {
    const std::string toml = file_text(scene_data / "flat.toml");
    const CompiledScene scene = compile_scene(parse_scene_text(toml, scene_data / "flat.toml"));
    SceneMachine machine(scene, native_resident());
    machine.render_frame(1);
    const pc98::RgbImage unturned = machine.monitor_picture();
    const std::vector<std::vector<OrbitAction>> presses = {
        {OrbitAction::turn_left},
        {OrbitAction::turn_up, OrbitAction::turn_right, OrbitAction::turn_right},
        {OrbitAction::nearer, OrbitAction::left, OrbitAction::forward},
    };
    for (const auto& keys : presses) {
        OrbitCamera camera(scene);
        for (const OrbitAction a : keys) {
            camera.apply(a, scene_camera_at(scene, 1));
        }
        const CameraPlacement turned = placed(camera, scene, 1);
        machine.render_frame(1, turned);
        const pc98::RgbImage seen = machine.monitor_picture();
        EXPECT_NE(picture_difference(seen, unturned), "") << "the key changed nothing";
        const std::string changed = with_camera(toml, turned);
        const CompiledScene from_file = compile_scene(parse_scene_text(changed, scene_data / "flat.toml"));
        SceneMachine file_machine(from_file, native_resident());
        file_machine.render_frame(1);
        EXPECT_EQ(picture_difference(seen, file_machine.monitor_picture()), "") << changed;
    }
}

}  // namespace
}  // namespace lumo3d::tools::scene
