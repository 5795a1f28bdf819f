// Scenes rendered through the service, by both residents, against golden pictures: a flat scene,
// a textured OBJ with a PNG texture, three frames of the demo. And the OBJ cube against the same
// cube written as a script of service calls: the tool adds nothing the service does not draw.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/scene/scene_pictures.hpp"
#include "tests/tools/script_runs.hpp"
#include "tools/script/runner.hpp"

namespace lumo3d::tools::scene {
namespace {

struct GoldenCase {
    const char* golden;
    std::filesystem::path scene;
    std::int32_t frame;
};

const GoldenCase golden_cases[] = {
    {"flat_scene", scene_data / "flat.toml", 2},
    {"textured_obj", scene_data / "textured.toml", 0},
    {"demo_frame_0", example_scenes / "demo" / "demo.toml", 0},
    {"demo_frame_30", example_scenes / "demo" / "demo.toml", 30},
    {"demo_frame_60", example_scenes / "demo" / "demo.toml", 60},
};

class ScenePicture : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ScenePicture, BothResidentsDrawTheGoldenPicture) {
    const CompiledScene scene = load_scene(GetParam().scene);
    SceneMachine native(scene, native_resident());
    native.render_frame(GetParam().frame);
    SceneMachine program(scene, program_resident());
    program.render_frame(GetParam().frame);
    const pc98::RgbImage picture = native.monitor_picture();
    EXPECT_EQ(picture_difference(picture, program.monitor_picture()), "") << "LUMO3D.COM against the native resident";
    expect_golden(picture, GetParam().golden);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ScenePicture, ::testing::ValuesIn(golden_cases),
                         [](const ::testing::TestParamInfo<GoldenCase>& test) {
                             return std::string(test.param.golden);
                         });

TEST(SceneAnimation, FramesDifferAsTheSceneMoves) {
    const CompiledScene scene = load_scene(example_scenes / "demo" / "demo.toml");
    SceneMachine machine(scene, native_resident());
    machine.render_frame(0);
    const pc98::RgbImage first = machine.monitor_picture();
    machine.render_frame(1);
    EXPECT_NE(picture_difference(first, machine.monitor_picture()), "");
    machine.render_frame(0);
    EXPECT_EQ(picture_difference(first, machine.monitor_picture()), "") << "a frame depends on its number alone";
}

TEST(ObjCube, DrawsWhatTheScriptOfServiceCallsDraws) {
    const CompiledScene scene = load_scene(scene_data / "obj_cube.toml");
    SceneMachine machine(scene, native_resident());
    machine.render_frame(0);
    const pc98::RgbImage from_scene = machine.frame_buffer_picture();

    const std::filesystem::path picture =
        std::filesystem::path(::testing::TempDir()) / ("lumo3d_obj_cube_" + std::to_string(getpid()) + ".png");
    std::string text = script::read_text(scene_data / "obj_cube.l3d");
    const std::string command = "png frame obj_cube.png";
    const std::size_t at = text.find(command);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, command.size(), "png frame " + picture.string());
    std::ostringstream out, errors;
    ASSERT_EQ(script::run_script_text("obj_cube.l3d", text, pc98::ColorMode::never, out, errors), script::exit_success)
        << out.str() << errors.str();
    const pc98::RgbImage from_script = read_png(picture.string());
    std::filesystem::remove(picture);
    EXPECT_EQ(picture_difference(from_scene, from_script), "");
    // Not an empty frame on both sides: the cube's front face is red (colour 1).
    std::size_t red = 0;
    for (std::uint32_t y = 0; y < from_scene.height; ++y) {
        for (std::uint32_t x = 0; x < from_scene.width; ++x) {
            red += from_scene.at(x, y) == pc98::Rgb{204, 51, 51} ? 1 : 0;
        }
    }
    EXPECT_GT(red, 1000u);
}

}  // namespace
}  // namespace lumo3d::tools::scene
