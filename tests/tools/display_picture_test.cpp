// The golden picture of tests/scripts/display_picture.l3d: the script is run as the golden
// script test runs it, and the picture its `png display` writes is compared pixel by pixel
// with tests/scripts/display_picture.png. LUMO3D_REWRITE_GOLDEN=1 rewrites that file instead;
// look at the new picture before keeping it.

#include <gtest/gtest.h>

#include "tests/tools/script_runs.hpp"

namespace lumo3d::tools {
namespace {

class DisplayPicture : public ::testing::Test {
protected:
    pc98::RgbImage picture = script::run_picture_script("display_picture", "display");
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
    script::expect_matches_golden(picture, "display_picture.png");
}

}  // namespace
}  // namespace lumo3d::tools
