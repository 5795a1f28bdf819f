// The palette chosen from a scene's colours, and pictures and flat colours mapped onto it.

#include <gtest/gtest.h>

#include "tools/scene/quantise.hpp"

namespace lumo3d::tools::scene {
namespace {

TEST(Palette, KeepsFewColoursExactlyAtTheHardwareLevels) {
    const PaletteChoice c =
        choose_palette(Colour{0, 0, 0}, {{Colour{255, 0, 0}, 1}, {Colour{0, 255, 0}, 5}, {Colour{250, 2, 1}, 1}});
    EXPECT_EQ(c.used, 3);  // background, red (both reds are one 4-bit colour), green
    EXPECT_EQ(c.palette[0], (PaletteEntry{0, 0, 0}));
    EXPECT_NE(std::find(c.palette.begin(), c.palette.end(), PaletteEntry{15, 0, 0}), c.palette.end());
    EXPECT_NE(std::find(c.palette.begin(), c.palette.end(), PaletteEntry{0, 15, 0}), c.palette.end());
}

TEST(Palette, ReducesManyColoursToFifteenAndCountsTheMerged) {
    std::vector<WeightedColour> ramp;
    for (int i = 0; i < 64; ++i) {
        ramp.push_back({Colour{static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(255 - i * 4), 128}, 1});
    }
    const PaletteChoice c = choose_palette(Colour{0, 0, 0}, ramp);
    EXPECT_EQ(c.used, 16);
    EXPECT_GT(c.merged_colours, 0);
    // The ends of the ramp stay near their own colour.
    const auto nearest = [&](Colour want) {
        int best = 1 << 30;
        for (int i = 1; i < c.used; ++i) {
            const Colour got = shown_colour(c.palette[static_cast<std::size_t>(i)]);
            const int d =
                std::abs(got.red - want.red) + std::abs(got.green - want.green) + std::abs(got.blue - want.blue);
            best = std::min(best, d);
        }
        return best;
    };
    EXPECT_LE(nearest(Colour{0, 255, 128}), 40);
    EXPECT_LE(nearest(Colour{252, 3, 128}), 40);
}

TEST(Mapping, DitheringMixesTwoColoursIntoTheirMean) {
    Palette p{};
    p[1] = PaletteEntry{0, 0, 0};
    p[2] = PaletteEntry{15, 15, 15};
    DotPicture grey{16, 16, std::vector<std::uint8_t>(16 * 16 * 4)};
    for (std::size_t i = 0; i < grey.rgba.size(); i += 4) {
        grey.rgba[i] = grey.rgba[i + 1] = grey.rgba[i + 2] = 128;
        grey.rgba[i + 3] = 255;
    }
    const std::vector<std::uint8_t> plain = map_to_palette(grey, p, 3, false, false);
    const std::vector<std::uint8_t> dithered = map_to_palette(grey, p, 3, true, false);
    EXPECT_TRUE(std::all_of(plain.begin(), plain.end(), [&](std::uint8_t v) { return v == plain[0]; }));
    const auto whites = std::count(dithered.begin(), dithered.end(), 2);
    EXPECT_NEAR(static_cast<double>(whites), 128.0, 12.0);
}

TEST(Mapping, SeeThroughDotsAreZeroAndOpaqueOnesAvoidZero) {
    Palette p{};
    p[0] = PaletteEntry{0, 0, 0};
    p[1] = PaletteEntry{1, 1, 1};
    DotPicture picture{2, 1, {0, 0, 0, 255, 0, 0, 0, 10}};
    EXPECT_EQ(map_to_palette(picture, p, 2, false, true), (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(map_to_palette(picture, p, 2, false, false), (std::vector<std::uint8_t>{0, 0}));
}

TEST(FlatColour, IsOneEntryOrTheNearestMixOfTwo) {
    Palette p{};
    p[1] = PaletteEntry{15, 0, 0};
    p[2] = PaletteEntry{0, 0, 15};
    EXPECT_EQ(flat_colour_byte(Colour{255, 0, 0}, p, 3), 0x11);
    EXPECT_EQ(flat_colour_byte(Colour{128, 0, 128}, p, 3), 0x21);  // red and blue dots side by side
}

}  // namespace
}  // namespace lumo3d::tools::scene
