// Scenes rendered through the service, by both residents, against golden pictures: a flat scene,
// a textured OBJ with a PNG texture, a model in outline mode beside a filled one, three frames of
// the demo. The outline model against the same model filled, a moving camera against a still one
// where its keys put it, and the OBJ cube against the same cube written as a script of service
// calls: the tool adds nothing the service does not draw.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/scene/scene_pictures.hpp"
#include "tests/tools/script_runs.hpp"
#include "tools/scene/scene_file.hpp"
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
    {"outline_scene", scene_data / "outline.toml", 0},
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

pc98::RgbImage rendered(const SceneDescription& description, std::int32_t frame) {
    const CompiledScene scene = compile_scene(description);
    SceneMachine machine(scene, native_resident());
    machine.render_frame(frame);
    return machine.monitor_picture();
}

// Where a picture shows one colour.
struct Mask {
    const pc98::RgbImage& picture;
    pc98::Rgb colour;
    bool at(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
               picture.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) == colour;
    }
    // Within `dx` dots and `dy` rasters.
    bool near(std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy) const {
        for (std::int64_t v = y - dy; v <= y + dy; ++v) {
            for (std::int64_t u = x - dx; u <= x + dx; ++u) {
                if (at(u, v)) {
                    return true;
                }
            }
        }
        return false;
    }
    std::size_t count() const {
        std::size_t n = 0;
        for (std::uint32_t y = 0; y < picture.height; ++y) {
            for (std::uint32_t x = 0; x < picture.width; ++x) {
                n += at(x, y) ? 1 : 0;
            }
        }
        return n;
    }
};

pc98::Rgb shown(const CompiledScene& scene, std::size_t entry) {
    const Colour c = shown_colour(scene.palette[entry]);
    return pc98::Rgb{c.red, c.green, c.blue};
}

TEST(OutlineMode, DrawsTheEdgesOfTheFilledModelAndNothingElse) {
    const SceneDescription outlined = read_scene_file(scene_data / "outline.toml");
    SceneDescription filled = outlined;
    ASSERT_EQ(filled.models[1].name, "edges");
    filled.models[1].outline = false;
    const CompiledScene scene = compile_scene(outlined);
    const pc98::Rgb yellow = shown(scene, 2), red = shown(scene, 3);
    const pc98::RgbImage lines = rendered(outlined, 0), solid = rendered(filled, 0);
    const Mask edges{lines, yellow}, area{solid, yellow};
    // Edges only: far fewer dots than the filled faces, and the ball behind shows through.
    EXPECT_GT(edges.count(), 300u);
    EXPECT_LT(edges.count() * 4, area.count());
    const Mask ball_seen{lines, red}, ball_hidden{solid, red};
    EXPECT_GT(ball_seen.count(), ball_hidden.count() + 1000);
    for (std::uint32_t y = 0; y < lines.height; ++y) {
        for (std::uint32_t x = 0; x < lines.width; ++x) {
            // Every edge dot lies on the filled model (a dot and a raster row of rounding)...
            if (edges.at(x, y)) {
                ASSERT_TRUE(area.near(x, y, 2, 2)) << "an edge dot off the model at " << x << ", " << y;
            }
            // ...the outline follows the filled model's silhouette all round...
            const bool boundary =
                area.at(x, y) && (!area.at(x - 1, y) || !area.at(x + 1, y) || !area.at(x, y - 1) || !area.at(x, y + 1));
            if (boundary) {
                ASSERT_TRUE(edges.near(x, y, 2, 2)) << "no edge at the silhouette at " << x << ", " << y;
            }
            // ...and away from it the pictures are the same: the filled cube, the ball, the room.
            if (!area.near(x, y, 3, 3)) {
                ASSERT_EQ(lines.at(x, y), solid.at(x, y)) << "at " << x << ", " << y;
            }
        }
    }
}

TEST(OutlineMode, FollowsTheClipWindowAsTheFilledModelDoes) {
    // A window off the screen's centre moves the drawing origin; the outline must move with the
    // filled model and be cut where the window cuts it.
    SceneDescription outlined = read_scene_file(scene_data / "outline.toml");
    outlined.camera.clip_window = std::array<std::int16_t, 4>{180, 60, 440, 330};
    SceneDescription filled = outlined;
    filled.models[1].outline = false;
    const CompiledScene scene = compile_scene(outlined);
    const pc98::Rgb yellow = shown(scene, 2);
    const pc98::RgbImage lines = rendered(outlined, 0), solid = rendered(filled, 0);
    const Mask edges{lines, yellow}, area{solid, yellow};
    EXPECT_GT(edges.count(), 100u);
    for (std::uint32_t y = 0; y < lines.height; ++y) {
        for (std::uint32_t x = 0; x < lines.width; ++x) {
            if (edges.at(x, y)) {
                ASSERT_TRUE(area.near(x, y, 2, 2)) << "an edge dot off the model at " << x << ", " << y;
                ASSERT_TRUE(x >= 180 && x <= 440 && y >= 60 && y <= 331) << "outside the window at " << x << ", " << y;
            }
        }
    }
}

TEST(OutlineMode, DrawsAMixedColourByteAsTheFilledModelShowsIt) {
    // Purple is nearest the mix of red and blue: a frame byte of two entries, one a dot. Edges
    // must show the same entry at even dots, and the other at odd dots, as the filled faces do.
    const std::string text =
        "[camera]\nposition = [0, 0, -300]\n[palette]\ncolours = [\"#000000\", \"#ff0000\", \"#0000ff\"]\n"
        "[models.m]\nshape = \"cube\"\nsize = 120\ncolour = \"#800080\"\noutline = true\n"
        "[[node]]\nname = \"n\"\nangles = [25, 30, 0]\nmodels = [\"m\"]\n";
    const SceneDescription outlined = parse_scene_text(text, scene_data / "mixed.toml");
    SceneDescription filled = outlined;
    filled.models[0].outline = false;
    const CompiledScene scene = compile_scene(outlined);
    const std::uint8_t byte = static_cast<std::uint8_t>(scene.models[0].records.polygons[0].colour);
    ASSERT_NE(byte & 0x0F, byte >> 4) << "not a mix";
    const pc98::RgbImage lines = rendered(outlined, 0), solid = rendered(filled, 0);
    const pc98::Rgb even = shown(scene, byte & 0x0F), odd = shown(scene, byte >> 4u);
    std::size_t drawn[2] = {0, 0};
    for (std::uint32_t y = 0; y < lines.height; ++y) {
        for (std::uint32_t x = 0; x < lines.width; ++x) {
            const pc98::Rgb wanted = x % 2 == 0 ? even : odd;
            if (solid.at(x, y) != shown(scene, 0)) {
                ASSERT_EQ(solid.at(x, y), wanted) << "a filled dot at " << x << ", " << y;
            }
            if (lines.at(x, y) != shown(scene, 0)) {
                ASSERT_EQ(lines.at(x, y), wanted) << "an edge dot at " << x << ", " << y;
                ++drawn[x % 2];
            }
        }
    }
    EXPECT_GT(drawn[0], 100u);
    EXPECT_GT(drawn[1], 100u);
}

TEST(CameraKeys, PutTheCameraWhereAStillCameraRendersTheSamePicture) {
    SceneDescription moving = read_scene_file(scene_data / "flat.toml");
    moving.frames = 8;
    moving.camera.position = {0, 80, -400};
    moving.camera.angles = {-160, 0, 0};  // -10 degrees
    moving.camera.keys = {KeyFrame{7, {-100, 120, -300}, {-320, 32, 0}}};
    for (NodeDescription& n : moving.nodes) {
        n.keys.clear();
        n.spin = {};
    }
    SceneDescription still = moving;
    still.camera.keys.clear();
    // Frame 3 of 7: a + (b - a) * 3 / 7, truncated toward zero.
    still.camera.position = {-42, 97, -358};  // -300 / 7, 80 + 120 / 7, -400 + 300 / 7
    still.camera.angles = {-228, 13, 0};      // -160 - 480 / 7, 96 / 7
    const pc98::RgbImage at_three = rendered(moving, 3);
    EXPECT_EQ(picture_difference(at_three, rendered(still, 0)), "");
    EXPECT_NE(picture_difference(at_three, rendered(moving, 0)), "") << "the camera moves";
    // At the last key the camera has the key's placement.
    still.camera.position = {-100, 120, -300};
    still.camera.angles = {-320, 32, 0};
    EXPECT_EQ(picture_difference(rendered(moving, 7), rendered(still, 0)), "");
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
