// Where the light of `shade` stays. A sphere turning under a light of the world shows the same
// brightness at every frame, and so does one seen by a camera going round it under a light of
// the camera; a light of the model turns with the sphere, whose lit side goes round. Both
// residents draw each frame alike. A lit model that two nodes draw, turned apart, is coloured
// for each.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/scene/scene_pictures.hpp"
#include "tools/scene/scene_file.hpp"

namespace lumo3d::tools::scene {
namespace {

// The mean brightness (red + green + blue) of the dots that are not the background.
double mean_brightness(const pc98::RgbImage& picture) {
    double sum = 0, dots = 0;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const pc98::Rgb c = picture.at(x, y);
            if (c != pc98::Rgb{0, 0, 0}) {
                sum += c.red + c.green + c.blue;
                dots += 1;
            }
        }
    }
    return dots > 0 ? sum / dots : 0;
}

struct LightCase {
    const char* light;
    const char* motion;  // TOML that turns the sphere or moves the camera over 12 frames
    bool steady;         // the brightness stays within a tenth all the way round
};

TEST(Light, StaysInTheWorldOrWithTheCameraAndTurnsWithTheModel) {
    const char* spin = "[[node.key]]\nframe = 11\nangles = [0, 330, 0]\n";
    const char* orbit =
        "[[camera.key]]\nframe = 3\nposition = [300, 0, 0]\nangles = [0, 90, 0]\n"
        "[[camera.key]]\nframe = 6\nposition = [0, 0, 300]\nangles = [0, 180, 0]\n"
        "[[camera.key]]\nframe = 9\nposition = [-300, 0, 0]\nangles = [0, 270, 0]\n";
    const LightCase cases[] = {
        {"world", spin, true},
        {"model", spin, false},
        {"camera", orbit, true},
        {"world", orbit, false},
    };
    for (const LightCase& c : cases) {
        const bool camera_moves = std::string(c.motion).find("camera") != std::string::npos;
        std::string toml = "[scene]\nframes = 12\n[camera]\nposition = [0, 0, -300]\n";
        toml += camera_moves ? c.motion : "";
        toml += "[palette]\ncolours = \"auto\"\n[models.ball]\nshape = \"sphere\"\nradius = 80\nsegments = 16\n";
        toml += "rings = 12\ncolour = \"#e0a040\"\nshade = 1\nlight = \"";
        toml += c.light;
        toml += "\"\n[[node]]\nname = \"ball\"\nmodels = [\"ball\"]\n";
        toml += camera_moves ? "" : c.motion;
        const CompiledScene scene = compile_scene(parse_scene_text(toml, scene_data / "light.toml"));
        SceneMachine native(scene, native_resident());
        SceneMachine program(scene, program_resident());
        double darkest = 1e9, brightest = 0;
        for (std::int32_t frame = 0; frame < 12; ++frame) {
            native.render_frame(frame);
            program.render_frame(frame);
            const pc98::RgbImage picture = native.monitor_picture();
            ASSERT_EQ(picture_difference(picture, program.monitor_picture()), "") << c.light << " frame " << frame;
            darkest = std::min(darkest, mean_brightness(picture));
            brightest = std::max(brightest, mean_brightness(picture));
        }
        if (c.steady) {
            EXPECT_LT(brightest, darkest * 1.1) << c.light << ": " << darkest << " to " << brightest;
        } else {
            EXPECT_GT(brightest, darkest * 1.5) << c.light << ": " << darkest << " to " << brightest;
        }
    }
}

TEST(Light, ColoursALitModelForEachNodeThatDrawsIt) {
    // One box drawn twice, the right one turned round: the faces toward the viewer are the
    // box's -z face on the left and its +z face on the right.
    for (const char* light : {"world", "model"}) {
        std::string toml = "[camera]\nposition = [0, 0, -400]\n[models.box]\nshape = \"cube\"\nsize = 80\n";
        toml += "colour = \"#e0a040\"\nshade = 1\nlight = \"";
        toml += light;
        toml += "\"\n[[node]]\nname = \"left\"\nposition = [-80, 0, 0]\nmodels = [\"box\"]\n";
        toml += "[[node]]\nname = \"right\"\nposition = [80, 0, 0]\nangles = [0, 180, 0]\nmodels = [\"box\"]\n";
        const CompiledScene scene = compile_scene(parse_scene_text(toml, scene_data / "light.toml"));
        ASSERT_EQ(scene.nodes.size(), 2u);
        const bool world = std::string(light) == "world";
        EXPECT_EQ(scene.models.size(), world ? 2u : 1u) << light << ": a copy for the second node";
        SceneMachine machine(scene, native_resident());
        machine.render_frame(0);
        const pc98::RgbImage picture = machine.frame_buffer_picture();
        const pc98::Rgb left = picture.at(320 - 66, 100), right = picture.at(320 + 66, 100);
        EXPECT_NE(left, (pc98::Rgb{0, 0, 0})) << light;
        // Under one light of the world both show the colour of a face toward the viewer; under
        // the model's light each face keeps the colour of its side of the box.
        EXPECT_EQ(left == right, world) << light;
    }
}

}  // namespace
}  // namespace lumo3d::tools::scene
