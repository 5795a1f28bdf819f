#include <gtest/gtest.h>

#include "tests/display/display_fixture.hpp"

namespace lumo3d {
namespace {

using testing::DisplayService;
using Lines = std::vector<std::string>;

// Drawing coordinates of a dot and a row with the default window.
constexpr int x_of(int dot) {
    return dot - 320;
}
constexpr int y_of(int row) {
    return 200 - 2 * row;
}

class PlaneRectangle : public DisplayService {
protected:
    void SetUp() override {
        start_graphics();
        colour = service.allocate(16);
    }
    void set_colour(std::initializer_list<std::int16_t> levels) { service.write_words(colour, levels); }
    // Function 72 over dots x0..x1 and rows row0..row1, given in either order.
    void fill(int x0, int row0, int x1, int row1, FarPtr with) {
        call(72, {x_of(x0), y_of(row0), x_of(x1), y_of(row1), with.offset, with.segment});
    }
    void fill(int x0, int row0, int x1, int row1) { fill(x0, row0, x1, row1, colour); }

    FarPtr colour;
};

TEST_F(PlaneRectangle, FourPassesEachLoadTheTileRowOfTheirFirstRow) {
    // Plane 0 level 16, plane 1 level 6, plane 2 complement level 4, plane 3 both at 1.
    set_colour({16, 6, 0, 1, 0, 0, 4, 1});
    service.start_trace();
    fill(3, 10, 20, 12);
    const Lines expected = {
        "out 007C C0 cli", "out 007E FF", "out 007E 55", "out 007E 00", "out 007E 00",  // row 10: tile row 2
        "out 007C C0 cli", "out 007E FF", "out 007E 22", "out 007E 55", "out 007E 00",  // row 11: tile row 3
        "out 007C C0 cli", "out 007E FF", "out 007E 55", "out 007E 00", "out 007E 11",  // row 12: tile row 0
        "out 007C C0 cli", "out 007E FF", "out 007E 88", "out 007E 55", "out 007E 11",  // no row, tile row 1
        "out 007C 00 cli",
    };
    EXPECT_EQ(service.trace_lines(), expected);
    const std::string solid = "..................................\n";
    std::string expected_mask;
    for (int row = 10; row <= 12; ++row) {
        expected_mask += "...##################.............\n";
    }
    const std::string actual = mask(plane(0), 0, 10, 33, 12);
    EXPECT_EQ(actual, expected_mask) << mask_diff(expected_mask, actual);
    EXPECT_EQ(mask(plane(0), 0, 9, 33, 9), solid);
    EXPECT_EQ(mask(plane(0), 0, 13, 33, 13), solid);
}

TEST_F(PlaneRectangle, TheDitherStaysFixedToTheScreen) {
    set_colour({0, 6, 0, 0, 0, 0, 0, 0});  // plane 1 rows 55h, 88h, 55h, 22h
    fill(0, 1, 15, 6);
    const std::vector<std::uint8_t> red = plane(1);
    const std::uint8_t rows[4] = {0x55, 0x88, 0x55, 0x22};
    for (int row = 1; row <= 6; ++row) {
        EXPECT_EQ(red[static_cast<std::size_t>(row * 80)], rows[row & 3]) << "row " << row;
        EXPECT_EQ(red[static_cast<std::size_t>(row * 80 + 1)], rows[row & 3]) << "row " << row;
    }
    EXPECT_EQ(red[0], 0);
    EXPECT_EQ(red[7 * 80], 0);
    EXPECT_EQ(dots_set(plane(0)) + dots_set(plane(2)) + dots_set(plane(3)), 0u);
}

TEST_F(PlaneRectangle, NarrowRectanglesUseOneMaskedWordPerRow) {
    set_colour({16, 0, 0, 0, 0, 0, 0, 0});
    fill(37, 4, 37, 5);  // one dot wide
    fill(50, 8, 58, 8);  // both ends in the group of dots 48..63: the AND of the two masks
    const std::string one_dot = "....#...........\n....#...........\n";
    EXPECT_EQ(mask(plane(0), 33, 4, 48, 5), one_dot) << mask_diff(one_dot, mask(plane(0), 33, 4, 48, 5));
    const std::string group = "..#########.....\n";
    EXPECT_EQ(mask(plane(0), 48, 8, 63, 8), group) << mask_diff(group, mask(plane(0), 48, 8, 63, 8));
    EXPECT_EQ(dots_set(plane(0)), 2u + 9u);
}

TEST_F(PlaneRectangle, SwappedCornersDrawTheSameDots) {
    set_colour({16, 16, 16, 16, 0, 0, 0, 0});
    fill(100, 20, 230, 40);
    const std::vector<std::uint8_t> first = plane(0);
    call(15);
    fill(230, 40, 100, 20);
    EXPECT_EQ(plane(0), first);
    call(15);
    fill(100, 40, 230, 20);
    EXPECT_EQ(plane(0), first);
    EXPECT_EQ(dots_set(first), 131u * 21u);
}

TEST_F(PlaneRectangle, IsCutToTheClampedWindow) {
    call(19, {100, 50, 199, 149});  // dots 100..199, rows 25..74
    set_colour({16, 0, 0, 0, 0, 0, 0, 0});
    // Drawing coordinates are now from the window's centre (150, 99 in screen units).
    call(72, {-500, 500, 500, -500, colour.offset, colour.segment});
    const std::vector<std::uint8_t> blue = plane(0);
    EXPECT_EQ(dots_set(blue), 100u * 50u);
    EXPECT_TRUE(dot(blue, 100, 25));
    EXPECT_TRUE(dot(blue, 199, 74));
    EXPECT_FALSE(dot(blue, 99, 25));
    EXPECT_FALSE(dot(blue, 200, 25));
    EXPECT_FALSE(dot(blue, 100, 24));
    EXPECT_FALSE(dot(blue, 100, 75));
}

TEST_F(PlaneRectangle, OutsideTheWindowOrInAnEmptyOneTouchesNothing) {
    set_colour({16, 16, 16, 16, 0, 0, 0, 0});
    call(19, {100, 50, 199, 149});
    service.start_trace();
    call(72, {-200, 0, -60, 10, colour.offset, colour.segment});  // left of the window
    call(72, {0, 300, 10, 60, colour.offset, colour.segment});    // above it
    call(19, {700, 10, 800, 20});                                 // a window right of the screen
    call(72, {-10, -10, 10, 10, colour.offset, colour.segment});
    EXPECT_EQ(service.trace_lines(), Lines{});
    for (std::uint8_t p = 0; p < 4; ++p) {
        EXPECT_EQ(dots_set(plane(p)), 0u);
    }
}

TEST_F(PlaneRectangle, ANullColourKeepsTheTilesOfTheLastFill) {
    set_colour({3, 5, 7, 9, 1, 2, 3, 4});
    fill(0, 0, 15, 3);
    const std::vector<std::int16_t> tiles = plane_tiles();
    const std::vector<std::uint8_t> blue = plane(0);
    set_colour({16, 16, 16, 16, 0, 0, 0, 0});  // not read
    fill(0, 0, 15, 3, FarPtr{});
    EXPECT_EQ(plane_tiles(), tiles);
    EXPECT_EQ(plane(0), blue);
    EXPECT_EQ(tiles[0], 0x5555);  // plane 0 row 0: level 3 55h OR complement 1 00h
    EXPECT_EQ(tiles[1], 0x1111);  // row 1: complement 1 is 11h
}

TEST_F(PlaneRectangle, LevelsBeyondSixteenDrawAsSixteen) {
    // A level read as an unsigned word and limited to 16: 17, 100 and -1 (FFFFh) are 16, so
    // the tiles never come from beyond the tables.
    set_colour({16, 16, 16, 16, 16, 16, 16, 16});
    fill(0, 0, 15, 3);
    const std::vector<std::int16_t> full = plane_tiles();
    EXPECT_EQ(full, std::vector<std::int16_t>(16, -1));
    set_colour({0, 0, 0, 0, 0, 0, 0, 0});
    fill(0, 0, 15, 3);
    set_colour({17, 100, -1, -32768, 17, 100, -1, 32767});
    fill(0, 0, 15, 3);
    EXPECT_EQ(plane_tiles(), full);
    set_colour({0, 0, 0, 0, -1, 0, 0, 0});  // the complement level alone
    fill(0, 0, 15, 3);
    const std::vector<std::int16_t> tiles = plane_tiles();
    EXPECT_EQ(std::vector<std::int16_t>(tiles.begin(), tiles.begin() + 4), std::vector<std::int16_t>(4, -1));
    EXPECT_EQ(std::vector<std::int16_t>(tiles.begin() + 4, tiles.end()), std::vector<std::int16_t>(12, 0));
}

TEST_F(PlaneRectangle, SpanPatternShowsOnEveryRow) {
    set_colour({16, 0, 0, 0, 0, 0, 0, 0});
    call(60, {0x5555});
    fill(0, 0, 31, 2);
    // The pattern's low byte 55h covers dots 0..7: every other dot from dot 1.
    const std::string row = ".#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#\n";
    EXPECT_EQ(mask(plane(0), 0, 0, 31, 2), row + row + row);
    call(60, {0x0000});
    call(15);
    fill(0, 0, 100, 10);
    EXPECT_EQ(dots_set(plane(0)), 0u);
}

}  // namespace
}  // namespace lumo3d
