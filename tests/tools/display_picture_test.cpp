// The golden picture of tests/scripts/display_picture.l3d: the script is run as the golden
// script test runs it, and the picture its `png display` writes is compared pixel by pixel
// with tests/scripts/display_picture.png. LUMO3D_REWRITE_GOLDEN=1 rewrites that file instead;
// look at the new picture before keeping it.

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

class DisplayPicture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string text = read_text(scripts / "display_picture.l3d");
        const std::string command = "png display display_picture.png";
        const std::size_t at = text.find(command);
        ASSERT_NE(at, std::string::npos);
        picture_path = std::filesystem::path(::testing::TempDir()) / "display_picture.png";
        text.replace(at, command.size(), "png display " + picture_path.string());
        std::ostringstream out;
        std::ostringstream errors;
        ASSERT_EQ(script::run_script_text("display_picture.l3d", text, pc98::ColorMode::never, out, errors),
                  script::exit_success)
            << out.str() << errors.str();
        picture = read_png(picture_path.string());
    }
    void TearDown() override { std::filesystem::remove(picture_path); }

    std::filesystem::path picture_path;
    pc98::RgbImage picture;
};

TEST_F(DisplayPicture, ShowsTwoHundredRowsEachOnTwoRastersInThePalettesColours) {
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 400u);
    for (std::uint32_t row = 0; row < 200; ++row) {
        for (std::uint32_t x = 0; x < 640; x += 7) {
            ASSERT_EQ(picture.at(x, 2 * row), picture.at(x, 2 * row + 1)) << "row " << row << " x " << x;
        }
    }
    // The first band of the frame: frame byte 11h, colour 1, which the script sets to levels
    // 15, 2, 2.
    EXPECT_EQ(picture.at(10, 300), (pc98::Rgb{255, 34, 34}));
    // Colour 0 is black; the vertical line in colour 5 (set to black) crosses the bands at 420.
    EXPECT_EQ(picture.at(5, 250), (pc98::Rgb{0, 0, 0}));
    EXPECT_EQ(picture.at(420, 310), (pc98::Rgb{0, 0, 0}));
}

TEST_F(DisplayPicture, MatchesTheGoldenPicture) {
    const std::filesystem::path golden = scripts / "display_picture.png";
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
