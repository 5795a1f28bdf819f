#include <gtest/gtest.h>

#include "display/dither_tiles.hpp"
#include "tests/display/display_fixture.hpp"

namespace lumo3d {
namespace {

using testing::DisplayService;
using Lines = std::vector<std::string>;

std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class GraphicsMode : public DisplayService {};

TEST_F(GraphicsMode, StartWritesTheConsoleAndTheHardwareInItsOrder) {
    service.start_trace();
    service.call(14, FarPtr{});  // no block: 0000:0000 will do
    const Lines expected = {
        "int 21 ax=4000 bx=0001 cx=0005 dx=0014",  // ESC [ > 5 h: the cursor hidden
        "int 21 ax=4000 bx=0001 cx=0005 dx=0014",  // ESC [ > 1 h: the function-key line hidden
        "int 21 ax=4000 bx=0001 cx=0004 dx=0014",  // ESC [ 2 J: the text screen cleared
        "out 006A 01",
        "int 18 ax=4200 bx=0000 cx=8000 dx=0000",
        "out 0068 08",
        "int 18 ax=4000 bx=0000 cx=8000 dx=0000",  // the registers 42h returned, AH changed
        "out 00A6 00",
        "out 00A4 00",
        "out 007C 80 cli",
        "out 007E 00",
        "out 007E 00",
        "out 007E 00",
        "out 007E 00",
        "out 007C 00 cli",
    };
    EXPECT_EQ(service.trace_lines(), expected);
    EXPECT_EQ(text_of(service.console_bytes()), "\x1b[>5h\x1b[>1h\x1b[2J");
}

TEST_F(GraphicsMode, StopShowsTheCursorAndKeysAndStopsTheGraphicsEvenWithoutAStart) {
    service.start_trace();
    service.call(20, FarPtr{});
    const Lines expected = {
        "int 21 ax=4000 bx=0001 cx=0005 dx=0014",
        "int 21 ax=4000 bx=0001 cx=0005 dx=0014",
        "int 18 ax=4100 bx=0000 cx=0000 dx=0000",
    };
    EXPECT_EQ(service.trace_lines(), expected);
    EXPECT_EQ(text_of(service.console_bytes()), "\x1b[>5l\x1b[>1l");
}

TEST_F(GraphicsMode, StartSetsTheScreenBoundsAndTheWholeScreenWindow) {
    EXPECT_EQ(clip_window(), std::vector<std::int16_t>(15, 0));
    start_graphics();
    // window, clip, rel_min_x, rel_max_x, rel_min_y, screen bounds
    const std::vector<std::int16_t> expected = {0, 0, 639, 399, 0, 0, 639, 399, -320, 319, -199, 0, 0, 639, 399};
    EXPECT_EQ(clip_window(), expected);
}

TEST_F(GraphicsMode, StartBuildsTheComplementTiles) {
    const std::size_t complement = offsetof(ServiceState, plane) + offsetof(PlaneDrawingState, complement_tiles);
    EXPECT_EQ(words_of_state(complement, 68), std::vector<std::int16_t>(68, 0));
    start_graphics();
    const std::vector<std::int16_t> tiles = words_of_state(complement, 68);
    for (int j = 0; j <= 16; ++j) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(static_cast<std::uint16_t>(tiles[static_cast<std::size_t>(4 * j + r)]),
                      dither_tiles[16 - j][r] ^ 0xFFFF)
                << "level " << j << " row " << r;
        }
    }
    EXPECT_EQ(tiles[0], 0);                                           // level 0 all clear
    EXPECT_EQ(tiles[4 * 16], -1);                                     // level 16 all set
    EXPECT_EQ(static_cast<std::uint16_t>(tiles[4 * 1 + 1]), 0x1111);  // 1 of 16: the dot level 15 leaves clear
}

TEST_F(GraphicsMode, StartLeavesTheMachineShowingTwoHundredDoubledRows) {
    start_graphics();
    const pc98::Display& d = service.display();
    EXPECT_TRUE(d.modes().sixteen_colours());
    EXPECT_FALSE(d.modes().hide_odd_rasters());
    EXPECT_TRUE(d.gdc().state().shown);
    EXPECT_EQ(d.gdc().state().area, (pc98::DisplayArea{0, 200}));
    EXPECT_EQ(service.read8(FarPtr::at(0, 0x054C)) & 0x80, 0x80);
    call(20);
    EXPECT_FALSE(d.gdc().state().shown);
    EXPECT_EQ(service.read8(FarPtr::at(0, 0x054C)) & 0x80, 0);
    EXPECT_TRUE(d.modes().sixteen_colours());  // stop leaves the ports as they were
}

TEST_F(GraphicsMode, ASecondStartResetsPagesWindowAndPlanes) {
    start_graphics();
    const std::vector<std::uint8_t> filled(32768, 0xA5);
    for (std::uint8_t p = 0; p < 4; ++p) {
        service.write_plane(0, p, filled);
        service.write_plane(1, p, filled);
    }
    call(16, {1});
    call(17, {1});
    call(19, {100, 50, 104, 59});
    start_graphics();

    const pc98::Display& d = service.display();
    EXPECT_EQ(d.graphics().state().drawing_bank, 0);
    EXPECT_EQ(d.gdc().state().display_bank, 0);
    EXPECT_EQ(clip_window()[8], -320);
    for (std::uint8_t p = 0; p < 4; ++p) {
        const std::vector<std::uint8_t> bytes = plane(p);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16000), std::vector<std::uint8_t>(16000, 0))
            << "plane " << int{p};
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 16000, bytes.end()), std::vector<std::uint8_t>(16768, 0xA5))
            << "plane " << int{p};
        EXPECT_EQ(plane(p, 1), filled) << "page 1 is not the drawing page";
    }
}

TEST_F(GraphicsMode, StopLeavesTheDrawingStateAsItWas) {
    start_graphics();
    call(19, {100, 50, 104, 59});
    call(60, {0x5555});
    const std::vector<std::int16_t> state_before = words_of_state(0, sizeof(ServiceState) / 2);
    call(20);
    EXPECT_EQ(words_of_state(0, sizeof(ServiceState) / 2), state_before);
}

}  // namespace
}  // namespace lumo3d
