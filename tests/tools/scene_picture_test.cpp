// The golden picture of tests/scripts/textured_scene.l3d: a textured cube and flat polygons
// rendered through function 0, some of them crossing the near plane. The script is run as the
// golden script test runs it (in a copy of the scripts folder, for its texture file), and the
// frame its `png frame` writes is compared pixel by pixel with tests/scripts/textured_scene.png.
// LUMO3D_REWRITE_GOLDEN=1 rewrites that file instead; look at the new picture before keeping it.

#include <gtest/gtest.h>

#include "tests/tools/script_runs.hpp"

namespace lumo3d::tools {
namespace {

class ScenePicture : public ::testing::Test {
protected:
    pc98::RgbImage picture = script::run_picture_script("textured_scene", "frame", {"checker32.bin"});
};

constexpr pc98::Rgb black{0, 0, 0};
constexpr pc98::Rgb white{255, 255, 255};      // colour 6
constexpr pc98::Rgb blue{51, 102, 238};        // colour 5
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
    script::expect_matches_golden(picture, "textured_scene.png");
}

}  // namespace
}  // namespace lumo3d::tools
