#include "tools/png_image.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace lumo3d::tools {
namespace {

TEST(PngImage, WritesAndReadsBackEveryPixel) {
    pc98::RgbImage image(5, 3);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            image.set(x, y,
                      pc98::Rgb{static_cast<std::uint8_t>(x * 17 * 3), static_cast<std::uint8_t>(y * 100),
                                static_cast<std::uint8_t>(255 - x - y)});
        }
    }
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "png_image_test.png";
    write_png(path.string(), image);
    EXPECT_EQ(read_png(path.string()), image);
    std::filesystem::remove(path);
}

TEST(PngImage, ReportsAFileThatCannotBeWrittenOrRead) {
    const pc98::RgbImage image(2, 2);
    EXPECT_THROW(write_png("/nonexistent-directory/picture.png", image), std::runtime_error);
    EXPECT_THROW(read_png("/nonexistent-directory/picture.png"), std::runtime_error);
}

}  // namespace
}  // namespace lumo3d::tools
