// lumo3d dos --window in a real window on a virtual X server: DEMO.COM animated until a key is
// typed into the window, TRIANGLE.COM waiting for the key that ends it, the keys as programs get
// them, the text screen while graphics are off, closing the window and a Ctrl-C stopping the
// machine, --frames N --screenshot against lumo3d dos --screenshot, and the errors.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>

#include "generated/lumo3d_com_layout.hpp"
#include "tests/tools/scene/scene_pictures.hpp"
#include "tests/window/window_fixture.hpp"
#include "tools/png_image.hpp"
#include "tools/window/text_screen.hpp"

namespace lumo3d::tests::window {
namespace {

namespace fs = std::filesystem;

const fs::path programs{dos_program::folder};  // LUMO3D.COM, DEMO.COM and its scene files
const fs::path examples{LUMO3D_EXAMPLES_FOLDER};
const fs::path hostile{LUMO3D_HOSTILE_PROGRAMS};
const fs::path window_programs{LUMO3D_WINDOW_PROGRAMS};

// The first frames of the demo as lumo3d render draws them, which DEMO.COM shows.
const std::vector<pc98::RgbImage>& demo_frames() {
    static const std::vector<pc98::RgbImage> frames = [] {
        const tools::scene::CompiledScene demo =
            tools::scene::load_scene(tools::scene::example_scenes / "demo" / "demo.toml");
        tools::scene::SceneMachine machine(demo, tools::scene::native_resident());
        std::vector<pc98::RgbImage> rendered;
        for (std::int32_t f = 0; f < 12; ++f) {
            machine.render_frame(f);
            rendered.push_back(machine.monitor_picture());
        }
        return rendered;
    }();
    return frames;
}

// The frame of the demo a picture is, or -1.
int demo_frame_of(const pc98::RgbImage& picture) {
    for (std::size_t f = 0; f < demo_frames().size(); ++f) {
        if (picture == demo_frames()[f]) {
            return static_cast<int>(f);
        }
    }
    return -1;
}

class DosWindow : public WindowTest {
protected:
    // A program folder of the test's with LUMO3D.COM and the programs named.
    fs::path programs_with(const std::vector<fs::path>& files) {
        const fs::path place = folder / "programs";
        fs::create_directories(place);
        fs::copy_file(programs / "LUMO3D.COM", place / "LUMO3D.COM", fs::copy_options::overwrite_existing);
        for (const fs::path& file : files) {
            fs::copy_file(file, place / file.filename(), fs::copy_options::overwrite_existing);
        }
        return place;
    }
    // lumo3d dos without a window, to its end; its standard output.
    std::string dos_without_window(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{program.string(), "dos"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Child plain(command, server.environment(), folder / "plain_stderr.txt", folder, folder / "plain_stdout.txt");
        EXPECT_EQ(plain.wait(patience), 0) << plain.error_text();
        return plain.output_text();
    }
    // TRIANGLE's screen while it waits for its key, as lumo3d dos --screenshot-at-key takes it.
    pc98::RgbImage triangle_screen(const fs::path& place) {
        const fs::path shot = folder / "triangle.png";
        dos_without_window({"--path", place.string(), "-c", "LUMO3D", "-c", "TRIANGLE", "--screenshot", shot.string(),
                            "--screenshot-at-key"});
        return tools::read_png(shot.string());
    }
};

TEST_F(DosWindow, DemoRunsAnimatedUntilAKeyIsTypedIntoTheWindow) {
    launch({"dos", "--window", "--scale", "1", "--path", programs.string(), "-c", "LUMO3D", "-c", "DEMO"});
    EXPECT_TRUE(titled([](const std::string& t) { return t == "lumo3d dos - A>DEMO"; }));
    int first = -1;
    ASSERT_TRUE(shows_one(
        [&](const pc98::RgbImage& p) {
            first = demo_frame_of(p);
            return first >= 0;
        },
        "a frame of the demo"));
    int later = -1;
    EXPECT_TRUE(shows_one(
        [&](const pc98::RgbImage& p) {
            later = demo_frame_of(p);
            return later > first;
        },
        "a later frame of the demo"));
    EXPECT_TRUE(run->running());
    server.press(window, "space");
    EXPECT_TRUE(ends_with(0));
    EXPECT_NE(run->output_text().find("常駐しました。"), std::string::npos) << run->output_text();
}

TEST_F(DosWindow, TriangleShowsScaledAndWaitsForTheKeyThatEndsIt) {
    const fs::path place = programs_with({examples / "TRIANGLE.COM"});
    const pc98::RgbImage screen = triangle_screen(place);
    launch({"dos", "--window", "--scale", "2", "--path", place.string(), "-c", "LUMO3D", "-c", "TRIANGLE"});
    ASSERT_TRUE(shows(screen, 2));
    // F12: what the window shows, in the working folder, numbered by the refresh.
    server.press(window, "F12");
    fs::path shot;
    ASSERT_TRUE(eventually([&] {
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            if (e.path().filename().string().starts_with("lumo3d-dos-") && e.path().extension() == ".png") {
                shot = e.path();
            }
        }
        return !shot.empty();
    })) << run->error_text();
    EXPECT_EQ(tools::scene::picture_difference(tools::read_png(shot.string()), screen), "");
    EXPECT_TRUE(run->running()) << "TRIANGLE does not take F12 as its key";
    server.press(window, "x");
    EXPECT_TRUE(ends_with(0));
}

// Every key of the table in the window, as KEYS.COM gets them from INT 18h function 00h.
TEST_F(DosWindow, TheWindowsKeysReachTheKeyboardBiosWithThePc98Codes) {
    const fs::path place = programs_with({window_programs / "KEYS.COM"});
    launch({"dos", "--window", "--scale", "1", "--path", place.string(), "-c", "KEYS"});
    server.press(window, "a shift+a 1 space Return BackSpace Tab Up Left Right Down F1 F10 ctrl+c Escape");
    EXPECT_TRUE(ends_with(0));
    EXPECT_EQ(run->output_text(), "1D61 1D41 0131 3420 1C0D 0E08 0F09 3A00 3B00 3C00 3D00 6200 6B00 2B03 001B ");
}

// While graphics are off the window shows the text screen, written by what programs write to
// the console: LUMO3D's banner, as the console gave it. LOOP.COM runs for ever (a window has no
// instruction budget), until the window is closed, which stops the machine as a Ctrl-C does.
TEST_F(DosWindow, TheTextScreenStaysUntilClosingTheWindowStopsTheMachine) {
    const fs::path place = programs_with({hostile / "LOOP.COM"});
    const std::string banner = dos_without_window({"--raw", "--path", place.string(), "-c", "LUMO3D"});
    ASSERT_FALSE(banner.empty());
    tools::window::TextScreen expected;
    expected.write({reinterpret_cast<const std::uint8_t*>(banner.data()), banner.size()});
    launch({"dos", "--window", "--scale", "1", "--path", place.string(), "-c", "LUMO3D", "-c", "LOOP"});
    EXPECT_TRUE(shows(expected.picture()));
    EXPECT_TRUE(run->running());
    server.close_window(window);
    EXPECT_TRUE(ends_with(130));
    EXPECT_EQ(run->error_text(), "");
}

TEST_F(DosWindow, ACtrlCStopsTheMachineAsClosingTheWindowDoes) {
    const fs::path place = programs_with({hostile / "LOOP.COM"});
    launch({"dos", "--window", "--path", place.string(), "-c", "LOOP", "-c", "LUMO3D"});
    run->signal(SIGINT);
    EXPECT_TRUE(ends_with(130));
    EXPECT_EQ(run->output_text(), "") << "the line after the one stopped does not run";
}

// --frames N --screenshot FILE: the screen after N refreshes, as lumo3d dos --screenshot writes
// it; the run ends there, with status 0.
TEST_F(DosWindow, FramesAndScreenshotWriteTheScreenAfterThatManyRefreshes) {
    const fs::path place = programs_with({examples / "TRIANGLE.COM"});
    const pc98::RgbImage screen = triangle_screen(place);
    const fs::path shot = folder / "after.png";
    Child scripted({program.string(), "dos", "--window", "--frames", "60", "--screenshot", shot.string(), "--path",
                    place.string(), "-c", "LUMO3D", "-c", "TRIANGLE"},
                   server.environment(), folder / "stderr.txt");
    ASSERT_EQ(scripted.wait(patience), 0) << scripted.error_text();
    EXPECT_EQ(tools::scene::picture_difference(tools::read_png(shot.string()), screen), "");

    // DEMO flips whole frames in at the retrace: any refresh shows one of them.
    const fs::path demo_shot = folder / "demo.png";
    Child demo({program.string(), "dos", "--window", "--frames", "100", "--screenshot", demo_shot.string(), "--path",
                programs.string(), "-c", "LUMO3D", "-c", "DEMO"},
               server.environment(), folder / "stderr.txt");
    ASSERT_EQ(demo.wait(patience), 0) << demo.error_text();
    EXPECT_GE(demo_frame_of(tools::read_png(demo_shot.string())), 0);
}

TEST(DosWindowErrors, EndWithOneLineAndNoWindow) {
    expect_errors({
        {"no display",
         {"dos", "--window", "--path", hostile.string(), "-c", "LOOP"},
         false,
         "lumo3d dos: cannot open a window: no display \\(DISPLAY is not set\\)\n"},
        {"a program's machine fault",
         {"dos", "--window", "--path", hostile.string(), "-c", "UD2"},
         true,
         "lumo3d dos: machine fault: .*\n"},
        {"an instruction budget given",
         {"dos", "--window", "--max-instructions", "100000", "--path", hostile.string(), "-c", "LOOP"},
         true,
         "lumo3d dos: machine fault: x86 processor: the budget of 100000 .*\n"},
    });
}

}  // namespace
}  // namespace lumo3d::tests::window
