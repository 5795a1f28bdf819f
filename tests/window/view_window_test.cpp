// lumo3d view in a real window on a virtual X server: the window's picture, as the X server
// holds it, is the frame `render` writes, scaled; a key turns the camera as the same camera in
// the scene file does; pause and step; F12's file; an edit read again, a broken one shown and
// the last good scene kept; Tab between the residents; and the errors that end it.

#include <gtest/gtest.h>

#include <regex>

#include "generated/lumo3d_com_layout.hpp"
#include "tests/tools/scene/scene_pictures.hpp"
#include "tests/tools/scene/scene_with_camera.hpp"
#include "tests/window/window_fixture.hpp"
#include "tests/window/x_server.hpp"
#include "tools/scene/orbit_camera.hpp"
#include "tools/scene/scene_file.hpp"

namespace lumo3d::tests::window {
namespace {

namespace fs = std::filesystem;
using tools::scene::CompiledScene;
using tools::scene::SceneMachine;

// Runs the view command against a virtual X server and compares what its window holds with
// pictures rendered inside the test itself. The expected side goes from scene text through the
// compiler to a SceneMachine with the native resident; the seen side is read back from the X
// server after keys are pressed or the scene file is rewritten. Most cases run at 0.01 frames a
// second, where a frame lasts 100 seconds, so the frame number holds still while the test waits.
// The title serves as the second witness, for the state that a picture cannot show.
const fs::path flat_scene = tools::scene::scene_data / "flat.toml";
const fs::path demo_scene = tools::scene::example_scenes / "demo" / "demo.toml";

// The text is parsed as if it stood in `as_file`, so a scene changed in memory can be rendered
// without writing it anywhere. Each call builds a new machine, so no picture depends on a frame
// drawn before it. A given camera takes the place of the scene's own for that frame.
pc98::RgbImage rendered(const std::string& toml, const fs::path& as_file, std::int32_t frame,
                        const std::optional<tools::scene::CameraPlacement>& camera = std::nullopt) {
    const CompiledScene scene = tools::scene::compile_scene(tools::scene::parse_scene_text(toml, as_file));
    SceneMachine machine(scene, tools::scene::native_resident());
    if (camera) {
        machine.render_frame(frame, *camera);
    } else {
        machine.render_frame(frame);
    }
    return machine.monitor_picture();
}
pc98::RgbImage rendered(const fs::path& file, std::int32_t frame) {
    return rendered(tools::scene::file_text(file), file, frame);
}

// The frame number in the window's title.
std::optional<std::int32_t> frame_of(const std::string& title) {
    std::smatch match;
    // Only the digits are captured, so text after the number, such as the paused mark, does not
    // matter. A title without a frame number gives no value, which equals no expected frame.
    if (std::regex_search(title, match, std::regex(" - frame ([0-9]+)"))) {
        return std::stoi(match[1]);
    }
    return std::nullopt;
}

// Adds to the window fixture what the view cases share: starting the command, quitting by a key,
// and working on a copy of a scene.
class ViewWindow : public WindowTest {
protected:
    // lumo3d view with `arguments`, once its window is shown.
    void start(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"view"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        launch(command);
    }
    // Quitting by a key must give exit status 0 and take the window away; both are checked in
    // ends_with.
    void quit_with(const std::string& key) {
        server.press(window, key);
        EXPECT_TRUE(ends_with(0));
    }
    // Cases that edit the scene or write beside it work on a copy in the test's folder, so the
    // scene in the source tree stays as it is. The model is copied only where the scene has one
    // next to it.
    fs::path copy_scene(const fs::path& scene) {
        fs::copy_file(scene, folder / scene.filename());
        for (const char* model : {"hexagon.obj"}) {
            if (fs::exists(scene.parent_path() / model)) {
                fs::copy_file(scene.parent_path() / model, folder / model);
            }
        }
        return folder / scene.filename();
    }
};

TEST_F(ViewWindow, ShowsTheFrameRenderWritesScaled) {
    // A frame rate so low that frame 0 stays.
    start({flat_scene.string(), "--fps", "0.01", "--scale", "2"});
    EXPECT_TRUE(shows(rendered(flat_scene, 0), 2));
    EXPECT_TRUE(titled([](const std::string& t) { return t.starts_with("lumo3d view: flat.toml - frame 0"); }));
    quit_with("Escape");
}

TEST_F(ViewWindow, FramesAndScreenshotEndWithTheFrameRenderWrites) {
    const fs::path shot = folder / "last.png";
    // Started as a Child of its own and not through start(), because this run ends by itself and
    // need not be caught with its window open. Three frames are 0, 1 and 2, so the screenshot is
    // compared with frame 2.
    Child scripted({program.string(), "view", demo_scene.string(), "--frames", "3", "--screenshot", shot.string()},
                   server.environment(), folder / "stderr.txt");
    ASSERT_EQ(scripted.wait(patience), 0) << scripted.error_text();
    EXPECT_EQ(tools::scene::picture_difference(tools::read_png(shot.string()), rendered(demo_scene, 2)), "");
}

TEST_F(ViewWindow, AKeyTurnsTheCameraAsTheSameCameraInTheSceneFile) {
    start({flat_scene.string(), "--fps", "0.01", "--scale", "1"});
    const pc98::RgbImage unturned = rendered(flat_scene, 0);
    ASSERT_TRUE(shows(unturned));
    const std::string toml = tools::scene::file_text(flat_scene);
    const CompiledScene scene = tools::scene::compile_scene(tools::scene::parse_scene_text(toml, flat_scene));
    tools::scene::OrbitCamera camera(scene);
    camera.apply(tools::scene::OrbitAction::turn_left, tools::scene::scene_camera_at(scene, 0));
    // The expected picture takes the other way round: the same turn is applied to an OrbitCamera
    // here, its placement is written into the scene text, and that text is rendered. The key and
    // the file must then agree dot for dot.
    const std::string turned =
        tools::scene::with_camera(toml, camera.placement(tools::scene::scene_camera_at(scene, 0)));
    server.press(window, "Left");
    EXPECT_TRUE(shows(rendered(turned, flat_scene, 0)));
    EXPECT_TRUE(titled([](const std::string& t) { return t.ends_with(" - camera moved"); }));
    server.press(window, "Home");
    EXPECT_TRUE(shows(unturned));
    quit_with("q");
}

TEST_F(ViewWindow, SpacePausesAndAPeriodStepsOneFrame) {
    start({flat_scene.string(), "--scale", "1"});
    server.press(window, "space");
    // The frames run at their usual rate here, so the number may be read only once the title says
    // paused; before that it could move on between the reading and the rendering.
    ASSERT_TRUE(titled([](const std::string& t) { return t.find(" - paused") != std::string::npos; }));
    const std::optional<std::int32_t> paused_at = frame_of(server.title(window));
    ASSERT_TRUE(paused_at);
    EXPECT_TRUE(shows(rendered(flat_scene, *paused_at)));
    server.press(window, "period");
    // The scene has 3 frames and stepping wraps around: paused at frame 2, the next is (2 + 1) % 3
    // = 0.
    const std::int32_t next = (*paused_at + 1) % 3;
    EXPECT_TRUE(titled([&](const std::string& t) { return frame_of(t) == next; }));
    EXPECT_TRUE(shows(rendered(flat_scene, next)));
    quit_with("Escape");
}

TEST_F(ViewWindow, F12WritesTheFrameBesideTheSceneAndKeepsEarlierOnes) {
    const fs::path scene = copy_scene(flat_scene);
    start({scene.string(), "--fps", "0.01", "--scale", "1"});
    ASSERT_TRUE(shows(rendered(scene, 0)));
    // Both presses fall on frame 0, so the second must find the first file's name taken and use
    // the -2 name instead.
    for (const char* name : {"flat-0000.png", "flat-0000-2.png"}) {
        server.press(window, "F12");
        ASSERT_TRUE(eventually([&] { return fs::exists(folder / name); })) << name << ": " << run->error_text();
        EXPECT_TRUE(eventually([&] {
            try {
                return tools::scene::picture_difference(tools::read_png((folder / name).string()), rendered(scene, 0))
                    .empty();
            } catch (const std::exception&) {
                return false;  // not written whole yet
            }
        })) << name;
    }
    quit_with("Escape");
    EXPECT_NE(run->error_text().find("wrote " + (folder / "flat-0000-2.png").string()), std::string::npos);
}

TEST_F(ViewWindow, AnEditIsReadAgainAndABrokenOneKeepsTheLastGoodScene) {
    const fs::path scene = copy_scene(flat_scene);
    start({scene.string(), "--fps", "0.01", "--scale", "1"});
    ASSERT_TRUE(shows(rendered(scene, 0)));
    const std::string moved = std::regex_replace(
        tools::scene::file_text(scene), std::regex("position = \\[0, 60, -320\\]"), "position = [40, 90, -260]");
    // Makes sure the pattern was found. Without a match the edited text would equal the old one,
    // and the window would show the expected picture without reading anything again.
    ASSERT_NE(moved, tools::scene::file_text(scene));
    std::ofstream(scene) << moved;
    EXPECT_TRUE(shows(rendered(moved, scene, 0)));
    // The broken lines follow the already edited text, so the scene that has to stay is the moved
    // one and not the one the window started with.
    std::ofstream(scene) << moved << "\n[camera]\nbroken = 1\n";
    ASSERT_TRUE(eventually([&] { return run->error_text().find("the scene before it stays") != std::string::npos; }))
        << run->error_text();
    // The error stands over the bottom of the picture; above it the last good scene stays.
    const pc98::RgbImage good = rendered(moved, scene, 0);
    const pc98::RgbImage seen = server.picture(window);
    // Compares the upper 300 rows only, since the error text covers part of the picture below
    // them.
    for (std::uint32_t y = 0; y < 300; ++y) {
        for (std::uint32_t x = 0; x < 640; ++x) {
            ASSERT_EQ(seen.at(x, y), good.at(x, y)) << "at " << x << ", " << y;
        }
    }
    EXPECT_TRUE(run->running());
    // A good file after a broken one must be taken up again, which shows that the watching goes on
    // after an error.
    std::ofstream(scene) << tools::scene::file_text(flat_scene);
    EXPECT_TRUE(shows(rendered(flat_scene, 0)));
    quit_with("Escape");
}

TEST_F(ViewWindow, TabSwitchesTheResidentAndThePictureStays) {
    start({demo_scene.string(), "--fps", "0.01", "--scale", "1", "--path", dos_program::folder});
    // One picture from the native resident is the measure for both, so the two residents must draw
    // the same frame. Only the title tells which of them is at work.
    const pc98::RgbImage frame = rendered(demo_scene, 0);
    ASSERT_TRUE(shows(frame));
    EXPECT_TRUE(titled([](const std::string& t) {
        return t.find(" - 386: ") != std::string::npos && t.find(" - LUMO3D.COM") != std::string::npos;
    }));
    server.press(window, "Tab");
    EXPECT_TRUE(titled([](const std::string& t) { return t.find(" - native resident") != std::string::npos; }));
    EXPECT_TRUE(shows(frame));
    quit_with("Escape");
}

TEST(ViewErrors, EndWithOneLineAndNoWindow) {
    const std::string flat = flat_scene.string();
    // The messages are regular expressions for the whole output, so literal parentheses are
    // escaped and .* stands for the system's own reason. Four frames is the smallest count beyond
    // the scene's three.
    expect_errors({
        {"no display",
         {"view", flat},
         false,
         "lumo3d view: cannot open a window: no display \\(DISPLAY is not set\\)\n"},
        {"no scene", {"view", "/no/such.toml"}, true, "lumo3d view: /no/such.toml: cannot read the scene file: .*\n"},
        {"too many frames",
         {"view", flat, "--frames", "4"},
         true,
         "lumo3d view: --frames 4 is not 1 to the 3 frames of the scene\n"},
    });
}

}  // namespace
}  // namespace lumo3d::tests::window
