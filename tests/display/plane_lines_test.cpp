#include <gtest/gtest.h>

#include <array>
#include <map>

#include "tests/display/display_fixture.hpp"

namespace lumo3d {
namespace {

using testing::DisplayService;
using Lines = std::vector<std::string>;

class PlaneLines : public DisplayService {
protected:
    void SetUp() override { start_graphics(); }
    // Function 33 in red (plane 1 only).
    void red_line(int x0, int y0, int x1, int y1) { call(33, {x0, y0, x1, y1, 0x0000, 0x00FF, 0x0000, 0x0000}); }
    // The column of every set dot of a plane, by row; more than one dot in a row is marked -1.
    static std::map<int, int> dot_per_row(const std::vector<std::uint8_t>& plane) {
        std::map<int, int> rows;
        for (int row = 0; row < 400; ++row) {
            for (int x = 0; x < 640; ++x) {
                if (dot(plane, x, row)) {
                    rows[row] = rows.count(row) ? -1 : x;
                }
            }
        }
        return rows;
    }
};

TEST_F(PlaneLines, TiledLineLoadsFourWordsBetweenTheChargerOutputs) {
    service.start_trace();
    call(33, {0, 0, 10, 100, 0x0000, 0x00FF, 0x1234, 0xFF00});
    const Lines expected = {"out 007C C0 cli", "out 007E 0000", "out 007E 00FF",
                            "out 007E 1234",   "out 007E FF00", "out 007C 00 cli"};
    EXPECT_EQ(service.trace_lines(), expected);
    // Tile bytes 00h, FFh, 34h, 00h: each dot takes the tile's bit at its position.
    const std::vector<std::uint8_t> green = plane(2);
    EXPECT_TRUE(dot(green, 330, 50));   // 330 & 7 = 2: bit 5 of 34h
    EXPECT_FALSE(dot(green, 329, 51));  // bit 6 of 34h is clear
    EXPECT_EQ(dots_set(plane(0)) + dots_set(plane(3)), 0u);
}

TEST_F(PlaneLines, SteepLineStepsOneRowAtATime) {
    red_line(0, 0, 10, 100);  // screen (330, row 50) to (320, row 100), step -204
    const std::map<int, int> rows = dot_per_row(plane(1));
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_EQ(rows.begin()->first, 50);
    EXPECT_EQ(rows.rbegin()->first, 100);
    EXPECT_EQ(rows.at(50), 330);
    for (int row = 51; row <= 55; ++row) {
        EXPECT_EQ(rows.at(row), 329) << row;
    }
    EXPECT_EQ(rows.at(56), 328);
    EXPECT_EQ(rows.at(75), 325);
    for (int row = 98; row <= 100; ++row) {
        EXPECT_EQ(rows.at(row), 320) << row;
    }
    EXPECT_EQ(dots_set(plane(1)), 51u);
}

struct LineCase {
    const char* name;
    int x0, y0, x1, y1;
    std::size_t dots;
};

TEST_F(PlaneLines, DotCountsOfTheSpecialCases) {
    const LineCase cases[] = {
        {"a point to itself", 5, 5, 5, 5, 1},
        {"vertical, rows 10 to 20", -100, 180, -100, 160, 11},
        {"45 degrees, the shallow path", 0, 0, 20, -40, 21},
        {"45 degrees the other way", 0, 0, -20, -40, 21},
        {"horizontal", -10, 0, 10, 0, 21},
        {"shallow", -100, 0, 100, 20, 201},
        {"rows beyond the screen are cut", 0, 300, 0, -300, 200},
        {"wholly below the window", 0, -500, 100, -600, 0},
    };
    for (const LineCase& c : cases) {
        call(15);
        red_line(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(dots_set(plane(1)), c.dots) << c.name;
    }
}

TEST_F(PlaneLines, AnEndAboveTheWindowStartsWhereTheLineCrossesItsTopTruncated) {
    call(19, {0, 100, 639, 399});  // top row 50; row = (250 - y) >> 1
    red_line(0, 250, -13, 50);     // screen (320, row 0) to (307, row 100)
    const std::map<int, int> rows = dot_per_row(plane(1));
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_EQ(rows.begin()->first, 50);
    // 320 + 50 (307 - 320) / 100 = 320 - 6.5: truncated toward zero, 314 (not 313).
    EXPECT_EQ(rows.at(50), 314);
    EXPECT_EQ(rows.at(100), 307);
}

TEST_F(PlaneLines, OnlyHorizontalLinesFollowTheSpanPattern) {
    call(60, {0x5555});
    red_line(-320, 200, -289, 200);  // dots 0..31 of row 0
    EXPECT_EQ(mask(plane(1), 0, 0, 31, 0), ".#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#\n");
    call(15);
    red_line(-320, 200, -257, 198);  // a shallow line over row 0 and 1: every dot
    EXPECT_EQ(dots_set(plane(1)), 64u);
}

TEST_F(PlaneLines, PointWithTheChargerOffReplacesTheByteOfPlaneOne) {
    const std::vector<std::uint8_t> filled(32768, 0xFF);
    service.write_plane(0, 1, filled);
    service.start_trace();
    call(21, {-317, 200});  // screen (3, row 0)
    EXPECT_EQ(service.trace_lines(), Lines{});
    EXPECT_EQ(plane(1)[0], 0x10);
    EXPECT_EQ(plane(1)[1], 0xFF);
    call(19, {100, 50, 199, 149});
    call(21, {-51, 0});  // screen x 99, row 50: left of the window
    call(21, {0, 51});   // row 24: above it
    EXPECT_EQ(plane(1)[24 * 80 + 18], 0xFF);
    EXPECT_EQ(plane(1)[50 * 80 + 12], 0xFF);
    call(21, {-50, 0});  // screen (100, row 50)
    EXPECT_EQ(plane(1)[50 * 80 + 12], 0x08);
}

class PlaneOutline : public PlaneLines {
protected:
    void SetUp() override {
        PlaneLines::SetUp();
        polygon = service.allocate(64);
        colour = service.allocate(16);
        call(7, {1, 0});
    }
    FarPtr outline_filler() const { return service.read_far(state_field(offsetof(ServiceState, polygon_filler))); }

    FarPtr polygon;
    FarPtr colour;
};

TEST_F(PlaneOutline, DrawsEachEdgeInRowZeroOfTheColoursTiles) {
    // Plane 0 level 6 (row 0 55h), plane 1 complement 2 (00h), plane 2 level 17 -> 16, plane 3
    // level 1 with complement 16 (FFh).
    service.write_words(colour, std::vector<std::int16_t>{6, 0, 17, 1, 0, 2, 0, 16});
    service.write_words(polygon, std::vector<std::int16_t>{0, 0, 3, -100, 50, 100, 50, 0, -50});
    service.start_trace();
    service.call_far(outline_filler(), polygon, colour);
    const Lines expected = {"out 007C C0 cli", "out 007E 5555", "out 007E 0000",
                            "out 007E FFFF",   "out 007E FFFF", "out 007C 00 cli"};
    EXPECT_EQ(service.trace_lines(), expected);

    // The same three lines drawn one by one with function 33 give the same green plane.
    const std::vector<std::uint8_t> outline = plane(2);
    call(15);
    for (const auto& [x0, y0, x1, y1] :
         {std::array{-100, 50, 100, 50}, std::array{100, 50, 0, -50}, std::array{0, -50, -100, 50}}) {
        call(33, {x0, y0, x1, y1, 0, 0, 0xFF, 0});
    }
    EXPECT_EQ(plane(2), outline);
    // The top edge (201 dots) and two shallow sides of 101 dots whose ends share three
    // corners and whose first steps from the top corners run along the top row: 2 more.
    EXPECT_EQ(dots_set(outline), 201u + 101u + 101u - 3u - 2u);
}

TEST_F(PlaneOutline, CountsOfZeroAndOneVertex) {
    service.write_words(colour, std::vector<std::int16_t>{16, 16, 16, 16, 0, 0, 0, 0});
    service.write_words(polygon, std::vector<std::int16_t>{0, 0, 0, 10, 10});
    service.call_far(outline_filler(), polygon, colour);
    EXPECT_EQ(dots_set(plane(0)), 0u);
    service.write16(polygon + 4, static_cast<std::uint16_t>(-3));
    service.call_far(outline_filler(), polygon, colour);
    EXPECT_EQ(dots_set(plane(0)), 0u);
    service.write16(polygon + 4, 1);
    service.call_far(outline_filler(), polygon, colour);
    EXPECT_EQ(dots_set(plane(0)), 1u);
    EXPECT_TRUE(dot(plane(0), 330, 95));
}

TEST_F(PlaneOutline, TheInterruptFlagIsAsItWasAfterEachChargerOutput) {
    service.write_words(colour, std::vector<std::int16_t>{16, 0, 0, 0, 0, 0, 0, 0});
    service.write_words(polygon, std::vector<std::int16_t>{0, 0, 1, 0, 0});
    service.registers().flags = static_cast<std::uint16_t>(service.registers().flags & ~pc98::flag::interrupt);
    service.start_trace();
    service.call_far(outline_filler(), polygon, colour);
    const Lines expected = {"out 007C C0 cli",   "out 007E FFFF cli", "out 007E 0000 cli",
                            "out 007E 0000 cli", "out 007E 0000 cli", "out 007C 00 cli"};
    EXPECT_EQ(service.trace_lines(), expected);
    EXPECT_FALSE(service.registers().interrupts_enabled());
}

}  // namespace
}  // namespace lumo3d
