// The png command of the script language: what it parses and what a file it cannot write does.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/tools/script_runs.hpp"
#include "tools/png_image.hpp"
#include "tools/script/runner.hpp"

namespace lumo3d::tools::script {
namespace {

TEST(PictureCommand, NamesWhatItPictures) {
    const RunResult r = run_text("png screen picture.png\npng display\n");
    EXPECT_EQ(r.exit_code, exit_unparsable);
    EXPECT_EQ(r.errors,
              "test.l3d:1: expected what to picture (display or frame), not 'screen'\n"
              "test.l3d:2: usage: png display|frame FILE (1 argument given)\n");
}

// As save does: the script ends there, the reason on standard error.
TEST(PictureCommand, AFileThatCannotBeWrittenEndsTheScript) {
    const RunResult r = run_text("png display /nonexistent-directory/picture.png\nread 2000:0000 u8 1\n");
    EXPECT_EQ(r.exit_code, exit_failure);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.errors.rfind("test.l3d:1: cannot write /nonexistent-directory/picture.png: ", 0), 0u) << r.errors;
}

TEST(PictureCommand, AFrameShowsTwoDotsAByteLowNibbleLeftInThePalettesColours) {
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "frame_picture.png").string();
    // The environment's frame buffer at 3000:0000; byte (0, 0) is 21h, byte (319, 199) F0h.
    const RunResult r = run_text(
        "dos LUMO3D\n"
        "fill 2000:0100 56 0\n"
        "write 2000:012E far 3000:0000\n"
        "write 2000:0000 far 2000:0100\n"
        "call 13 2000:0000\n"
        "call 14\n"
        "write 2000:0000 u16 1 15 0 0\n"
        "call 18 2000:0000\n"
        "write 2000:0000 u16 2 0 15 0\n"
        "call 18 2000:0000\n"
        "write 2000:0000 u16 15 1 2 3\n"
        "call 18 2000:0000\n"
        "write 3000:0000 u8 21h\n"
        "write 3000:F9FF u8 0F0h\n"
        "png frame " +
        path + "\n");
    ASSERT_EQ(r.exit_code, exit_success) << r.out << r.errors;
    const pc98::RgbImage picture = read_png(path);
    std::filesystem::remove(path);
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 200u);
    EXPECT_EQ(picture.at(0, 0), (pc98::Rgb{255, 0, 0}));  // colour 1, the low nibble
    EXPECT_EQ(picture.at(1, 0), (pc98::Rgb{0, 255, 0}));  // colour 2
    EXPECT_EQ(picture.at(638, 199), (pc98::Rgb{0, 0, 0}));
    EXPECT_EQ(picture.at(639, 199), (pc98::Rgb{17, 34, 51}));
}

TEST(PictureCommand, AFrameNeedsTheResidentAndItsFrameBuffer) {
    const RunResult not_resident = run_text("png frame never.png\n");
    EXPECT_EQ(not_resident.exit_code, exit_failure);
    EXPECT_EQ(not_resident.errors, "test.l3d:1: no frame buffer: LUMO3D is not resident\n");
    EXPECT_FALSE(std::filesystem::exists("never.png"));
    const RunResult no_environment = run_text("dos LUMO3D\npng frame never.png\n");
    EXPECT_EQ(no_environment.exit_code, exit_failure);
    EXPECT_EQ(no_environment.errors, "test.l3d:2: no frame buffer: function 13 has not set one\n");
    EXPECT_FALSE(std::filesystem::exists("never.png"));
}

TEST(PictureCommand, ARunWithoutHostFilesWritesNoPicture) {
    const RunResult r = run_text("png display never.png\n", HostFiles::denied);
    EXPECT_EQ(r.exit_code, exit_failure);
    EXPECT_EQ(r.errors, "test.l3d:1: this run may not use the host's files (never.png)\n");
    EXPECT_FALSE(std::filesystem::exists("never.png"));
}

}  // namespace
}  // namespace lumo3d::tools::script
