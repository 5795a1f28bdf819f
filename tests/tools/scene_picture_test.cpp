// The golden picture of tests/scripts/textured_scene.l3d: a textured cube and flat polygons
// rendered through function 0, some of them crossing the near plane. The script is run as the
// golden script test runs it (in a copy of the scripts folder, for its texture file), and the
// frame its `png frame` writes is compared pixel by pixel with tests/scripts/textured_scene.png.
// LUMO3D_REWRITE_GOLDEN=1 rewrites that file instead; look at the new picture before keeping it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/png_image.hpp"
#include "tools/script/runner.hpp"

namespace lumo3d::tools {
namespace {

const std::filesystem::path scripts{LUMO3D_SCRIPT_DIR};

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ScenePicture : public ::testing::Test {
protected:
    void SetUp() override {
        work = std::filesystem::path(::testing::TempDir()) / "lumo3d_scene_picture";
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        std::filesystem::copy_file(scripts / "checker32.bin", work / "checker32.bin");
        std::string text = read_text(scripts / "textured_scene.l3d");
        const std::string command = "png frame textured_scene.png";
        const std::size_t at = text.find(command);
        ASSERT_NE(at, std::string::npos);
        picture_path = work / "textured_scene.png";
        text.replace(at, command.size(), "png frame " + picture_path.string());
        text.replace(text.find("checker32.bin\n"), 13, (work / "checker32.bin").string());
        std::ostringstream out;
        std::ostringstream errors;
        ASSERT_EQ(script::run_script_text("textured_scene.l3d", text, pc98::ColorMode::never, out, errors),
                  script::exit_success)
            << out.str() << errors.str();
        picture = read_png(picture_path.string());
    }
    void TearDown() override { std::filesystem::remove_all(work); }

    std::filesystem::path work;
    std::filesystem::path picture_path;
    pc98::RgbImage picture;
};

constexpr pc98::Rgb black{0, 0, 0};
constexpr pc98::Rgb white{255, 255, 255};   // colour 6
constexpr pc98::Rgb blue{51, 102, 238};     // colour 5
constexpr pc98::Rgb floor_green{68, 136, 68};  // colour 2
constexpr pc98::Rgb floor_blue{34, 34, 102};   // colour 1
constexpr pc98::Rgb wall_red{204, 85, 51};     // colour 3

TEST_F(ScenePicture, ShowsWhatTheSceneHolds) {
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 200u);
    // The floor crosses the near plane: it reaches the bottom row, its two dots alternating.
    EXPECT_EQ(picture.at(0, 199), floor_green);
    EXPECT_EQ(picture.at(1, 199), floor_blue);
    // So does the wall on the left.
    EXPECT_EQ(picture.at(50, 60), wall_red);
    // Through the cross of texels 0 on the cube's transparent face, the back wall's dots.
    EXPECT_EQ(picture.at(342, 70), white);
    EXPECT_EQ(picture.at(343, 70), blue);
    // On an opaque face the same texels are drawn: black.
    EXPECT_EQ(picture.at(415, 70), black);
}

TEST_F(ScenePicture, MatchesTheGoldenPicture) {
    const std::filesystem::path golden = scripts / "textured_scene.png";
    const char* rewrite = std::getenv("LUMO3D_REWRITE_GOLDEN");
    if (rewrite != nullptr && std::string(rewrite) == "1") {
        write_png(golden.string(), picture);
        GTEST_SKIP() << "rewrote " << golden;
    }
    const pc98::RgbImage expected = read_png(golden.string());
    ASSERT_EQ(picture.width, expected.width);
    ASSERT_EQ(picture.height, expected.height);
    std::size_t differing = 0;
    std::string first;
    for (std::uint32_t y = 0; y < expected.height; ++y) {
        for (std::uint32_t x = 0; x < expected.width; ++x) {
            if (picture.at(x, y) != expected.at(x, y) && differing++ == 0) {
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    EXPECT_EQ(differing, 0u) << "pixels differ, the first at " << first;
}

}  // namespace
}  // namespace lumo3d::tools
