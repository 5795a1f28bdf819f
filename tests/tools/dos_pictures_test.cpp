// lumo3d dos --screenshot, --screenshot-at-key and --record: the screen of any program, as the
// refresh loop hands it out, against what lumo3d render draws and the kit's golden triangle.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/gif_frames.hpp"
#include "tools/png_image.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_machine.hpp"
#include "tools/screen_recording.hpp"

namespace lumo3d::tools {
namespace {

namespace fs = std::filesystem;

const fs::path programs{LUMO3D_PROGRAM_FOLDER};
const fs::path examples{LUMO3D_EXAMPLES_FOLDER};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool all_black(const pc98::RgbImage& picture) {
    return picture == pc98::RgbImage(picture.width, picture.height);
}

class DosPictures : public ::testing::Test {
protected:
    fs::path folder =
        fs::path(::testing::TempDir()) / ("lumo3d_dos_pictures_" + std::to_string(getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string out, errors;

    void SetUp() override {
        fs::create_directories(folder / "out");
        // LUMO3D.COM and the kit's TRIANGLE.COM in one program folder, as a programmer has them.
        fs::create_directories(folder / "programs");
        fs::copy_file(programs / "LUMO3D.COM", folder / "programs" / "LUMO3D.COM");
        fs::copy_file(examples / "TRIANGLE.COM", folder / "programs" / "TRIANGLE.COM");
    }
    void TearDown() override { fs::remove_all(folder); }

    int lumo3d(const std::string& arguments) {
        std::string command = LUMO3D_PROGRAM;
        command += " ";
        command += arguments;
        command += " >" + (folder / "stdout").string();
        command += " 2>" + (folder / "stderr").string();
        command += " </dev/null";
        const int status = std::system(command.c_str());
        out = read_file(folder / "stdout");
        errors = read_file(folder / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder / "out")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

// Every frame DEMO shows is a frame of the recording, in order, each as lumo3d render draws
// it (the scene machine below is what render runs), the last one too, for one refresh.
TEST_F(DosPictures, DemoRecordedShowsEachOfItsFramesAsRenderDrawsThem) {
    constexpr int shown = 4;
    const fs::path gif = folder / "out" / "demo.gif";
    ASSERT_EQ(lumo3d("dos --path " + programs.string() + " -c LUMO3D -c \"DEMO " + std::to_string(shown) +
                     "\" --record " + gif.string()),
              0)
        << errors;
    EXPECT_EQ(errors, "");
    const std::vector<GifFrame> frames = read_gif_frames(gif.string());
    // Black until graphics start, the frames, black once they stop.
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(shown + 2));
    EXPECT_TRUE(all_black(frames.front().picture));
    EXPECT_TRUE(all_black(frames.back().picture));

    const scene::CompiledScene demo = scene::load_scene(fs::path(LUMO3D_SOURCE_DIR) / "examples/demo/demo.toml");
    scene::SceneMachine reference(demo, {});
    for (int f = 0; f < shown; ++f) {
        SCOPED_TRACE(f);
        reference.render_frame(f);
        EXPECT_TRUE(frames[static_cast<std::size_t>(f) + 1].picture == reference.monitor_picture());
    }
    // A frame LUMO3D.COM draws takes some 24 refreshes on a nominal 386; the last is on the
    // screen for one refresh, which the GIF shows for its shortest delay.
    for (int f = 0; f + 1 < shown; ++f) {
        EXPECT_GT(frames[static_cast<std::size_t>(f) + 1].hundredths, 20);
    }
    EXPECT_EQ(frames[shown].hundredths, 2);
}

TEST_F(DosPictures, AScreenshotAtAKeyTakesTriangleBesideLumo3dCom) {
    const fs::path png = folder / "out" / "triangle.png";
    const std::string run = "dos --path " + (folder / "programs").string() + " -c LUMO3D -c TRIANGLE --screenshot ";
    ASSERT_EQ(lumo3d(run + png.string() + " --screenshot-at-key"), 0) << errors;
    EXPECT_EQ(errors, "");
    // The 200-line screen as the service starts it: frame row y on rasters 2y and 2y + 1.
    const pc98::RgbImage shown = read_png(png.string());
    const pc98::RgbImage frame = read_png(LUMO3D_SOURCE_DIR "/tests/sdk/triangle_frame.png");
    ASSERT_EQ(shown.width, 640u);
    ASSERT_EQ(shown.height, 400u);
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < 200; ++y) {
        for (std::uint32_t x = 0; x < 640; ++x) {
            differing += shown.at(x, 2 * y) == frame.at(x, y) && shown.at(x, 2 * y + 1) == frame.at(x, y) ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0u);

    // When the last line ends, TRIANGLE has turned graphics off again (it got a key typed ahead).
    ASSERT_EQ(lumo3d(run + (folder / "out" / "after.png").string() + " --keys x"), 0) << errors;
    EXPECT_TRUE(all_black(read_png((folder / "out" / "after.png").string())));
}

TEST_F(DosPictures, BadPictureOptionsAreRefusedWithOneLine) {
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const std::string out_folder = (folder / "out").string();
    const Case cases[] = {
        {"--screenshot " + out_folder + "/a.gif", 2, "a.gif does not end in .png"},
        {"--record " + out_folder + "/a.png", 2, "a.png does not end in .gif"},
        {"--screenshot-at-key", 2, "--screenshot-at-key requires --screenshot"},
        {"--record " + (folder / "nowhere" / "a.gif").string(), 1, "nowhere does not exist"},
        {"--screenshot " + out_folder + "/a.png --screenshot-at-key", 1,
         "no program waited for a key, so --screenshot-at-key wrote no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(lumo3d("dos " + c.arguments), c.status);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_TRUE(outputs().empty());
    }
}

// A GIF's delays in hundredths, from the refreshes (56.43 a second): each frame ends at its
// true time rounded, and lasts two hundredths at least.
TEST(ScreenRecordingDelay, FollowsTheRefreshesInWholeHundredths) {
    struct Case {
        std::uint64_t refreshes;  // from the first frame's start to this frame's end
        std::int64_t written;     // hundredths before this frame
        int delay;
    };
    const Case cases[] = {
        {1, 0, 2},      // 1.77: 2
        {2, 2, 2},      // 3.54: 4
        {3, 4, 2},      // 5.32: 5, but two at least
        {24, 0, 43},    // 42.53
        {48, 43, 42},   // 85.06
        {564, 0, 999},  // 999.44: ten seconds less a hundredth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refreshes);
        EXPECT_EQ(ScreenRecording::delay(c.refreshes, c.written), c.delay);
    }
}

}  // namespace
}  // namespace lumo3d::tools
