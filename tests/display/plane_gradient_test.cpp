#include <gtest/gtest.h>

#include "tests/display/display_fixture.hpp"

namespace lumo3d {
namespace {

using testing::DisplayService;
using Lines = std::vector<std::string>;

struct StripCall {
    std::vector<std::int16_t> strip;  // the ScreenPolygon handed over, 12 words
    FarPtr colour;
    std::vector<std::int16_t> tiles;  // plane_tiles at the call
};

class PlaneGradient : public DisplayService {
protected:
    void SetUp() override {
        start_graphics();
        polygon = service.allocate(6 + 4 * 4);
        levels = service.allocate(16);
    }
    // A client routine as the filler (function 7), recording what each call hands it.
    void use_recording_filler() {
        const FarPtr filler = service.allocate(16);
        service.add_filler_routine(filler, [this](FarPtr strip, FarPtr colour) {
            calls.push_back({service.read_words(strip, 12), colour, plane_tiles()});
        });
        call(7, {filler.offset, filler.segment});
    }
    void set_polygon(std::initializer_list<std::int16_t> words) { service.write_words(polygon, words); }
    void gradient(std::initializer_list<std::int16_t> c) {
        service.write_words(levels, c);
        call(73, {polygon.offset, polygon.segment, levels.offset, levels.segment});
    }

    FarPtr polygon;
    FarPtr levels;
    std::vector<StripCall> calls;
};

TEST_F(PlaneGradient, EightStripsFromTheFirstEdgeToTheThird) {
    use_recording_filler();
    // V0 (0, 0), V1 (-100, 7), V2 (-100, 47), V3 (0, 40).
    set_polygon({0, 0, 4, 0, 0, -100, 7, -100, 47, 0, 40});
    gradient({8, 16, 3, -1, 16, 0, 100, 5});
    ASSERT_EQ(calls.size(), 8u);
    // P[t] = V0 + (V1 - V0) t / 8 truncating toward zero: x -12.5 t, y 0.875 t.
    EXPECT_EQ(calls[0].strip, (std::vector<std::int16_t>{0, 0, 4, 0, 0, -12, 0, -12, 40, 0, 40, 0xFF}));
    EXPECT_EQ(calls[2].strip, (std::vector<std::int16_t>{0, 0, 4, -25, 1, -37, 2, -37, 42, -25, 41, 0xFF}));
    EXPECT_EQ(calls[7].strip, (std::vector<std::int16_t>{0, 0, 4, -87, 6, -100, 7, -100, 47, -87, 46, 0xFF}));
    for (const StripCall& c : calls) {
        EXPECT_TRUE(c.colour.is_null());
    }

    // Strip 0: levels 0 and complement levels 8 c[4..7] / 8 = 16, 0, 100 -> 16, 5.
    EXPECT_EQ(std::vector<std::int16_t>(calls[0].tiles.begin(), calls[0].tiles.begin() + 4),
              std::vector<std::int16_t>(4, -1));
    EXPECT_EQ(std::vector<std::int16_t>(calls[0].tiles.begin() + 4, calls[0].tiles.begin() + 8),
              std::vector<std::int16_t>(4, 0));
    // Strip 7 plane 0: level 56 / 8 = 7 (55h 88h 55h AAh) OR complement 16 / 8 = 2 (00h 11h 00h 44h).
    EXPECT_EQ(std::vector<std::int16_t>(calls[7].tiles.begin(), calls[7].tiles.begin() + 4),
              (std::vector<std::int16_t>{0x5555, -0x6667, 0x5555, -0x1112}));
    // Plane 3: 7 x -1 taken unsigned is large: level 16.
    EXPECT_EQ(std::vector<std::int16_t>(calls[7].tiles.begin() + 12, calls[7].tiles.end()),
              std::vector<std::int16_t>(4, -1));
    // After the call plane_tiles holds strip 7's tiles.
    EXPECT_EQ(plane_tiles(), calls[7].tiles);
}

TEST_F(PlaneGradient, ATriangleFansOutFromItsFirstVertex) {
    use_recording_filler();
    set_polygon({0, 0, 3, 0, 0, 80, 0, 80, 80, 999, 999});  // the fourth vertex is not read
    gradient({16, 16, 16, 16, 0, 0, 0, 0});
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].strip, (std::vector<std::int16_t>{0, 0, 4, 0, 0, 10, 0, 10, 10, 0, 0, 0xFF}));
    EXPECT_EQ(calls[7].strip, (std::vector<std::int16_t>{0, 0, 4, 70, 0, 80, 0, 80, 80, 70, 70, 0xFF}));
}

// A filler that is x86 code in client memory runs on the machine's processor under either
// resident: it counts its calls and keeps the x of each strip's first vertex, in its own segment.
TEST_F(PlaneGradient, AnX86FillerInClientMemoryRunsUnderBothResidents) {
    constexpr std::uint16_t count = 0x40;
    constexpr std::uint16_t table = 0x42;
    const std::vector<std::uint8_t> code = {0x55,                           // push bp
                                            0x89, 0xE5,                     // mov bp, sp
                                            0x1E,                           // push ds
                                            0xC5, 0x5E, 0x06,               // lds bx, [bp+6]: the strip
                                            0x8B, 0x47, 0x06,               // mov ax, [bx+6]: its first vertex's x
                                            0x2E, 0x8B, 0x1E, count, 0x00,  // mov bx, cs:[count]
                                            0xD1, 0xE3,                     // shl bx, 1
                                            0x2E, 0x89, 0x87, table, 0x00,  // mov cs:[bx+table], ax
                                            0x2E, 0xFF, 0x06, count, 0x00,  // inc word cs:[count]
                                            0x1F,                           // pop ds
                                            0x5D,                           // pop bp
                                            0xCB};                          // retf
    const FarPtr filler = service.allocate(0x80);
    service.write_block(filler, code);
    call(7, {filler.offset, filler.segment});
    set_polygon({0, 0, 4, 0, 0, -100, 7, -100, 47, 0, 40});
    gradient({8, 16, 3, -1, 16, 0, 100, 5});
    EXPECT_EQ(service.read16(filler + count), 8);
    // The strips of EightStripsFromTheFirstEdgeToTheThird: x -12.5 t.
    EXPECT_EQ(service.read_words(filler + table, 8), (std::vector<std::int16_t>{0, -12, -25, -37, -50, -62, -75, -87}));
}

TEST_F(PlaneGradient, AClientFillerMayCallTheServiceForEachStrip) {
    // The filler fills each strip's box with function 72 and a null colour: the strip's tiles.
    const FarPtr filler = service.allocate(16);
    service.add_filler_routine(filler, [this](FarPtr strip, FarPtr) {
        const std::vector<std::int16_t> s = service.read_words(strip, 12);
        call(72, {s[3], s[4], s[7] - 1, s[8] + 1, 0, 0});
    });
    call(7, {filler.offset, filler.segment});
    set_polygon({0, 0, 4, -320, 200, 320, 200, 320, -199, -320, -199});
    gradient({16, 0, 0, 0, 0, 0, 0, 0});  // plane 0 from nothing to full, left to right
    const std::vector<std::uint8_t> blue = plane(0);
    std::size_t previous = 0;
    for (int strip = 0; strip < 8; ++strip) {
        std::size_t n = 0;
        for (int row = 0; row < 200; ++row) {
            for (int x = strip * 80; x < strip * 80 + 80; ++x) {
                n += dot(blue, x, row) ? 1 : 0;
            }
        }
        EXPECT_EQ(n, static_cast<std::size_t>(strip * 2 * 80 * 200 / 16)) << "strip " << strip;  // 2k of 16
        EXPECT_GE(n, previous);
        previous = n;
    }
}

TEST_F(PlaneGradient, BehindTheOutlineFillerEachStripIsDrawnInItsOwnTileRow) {
    call(7, {1, 0});
    set_polygon({0, 0, 4, -40, 20, 40, 20, 40, -20, -40, -20});
    service.write_words(levels, std::vector<std::int16_t>{16, 0, 8, 0, 0, 16, 0, 0});
    service.start_trace();
    call(73, {polygon.offset, polygon.segment, levels.offset, levels.segment});
    Lines expected;
    // Row 0 of strip k: plane 0 dither[2k], plane 1 complement[2 (8 - k)], plane 2 dither[k].
    const std::uint16_t dither_row0[17] = {0x0000, 0x1111, 0x1111, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555,
                                           0x7777, 0x7777, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    for (int k = 0; k < 8; ++k) {
        char line[32];
        expected.push_back("out 007C C0 cli");
        const int complement_level = 2 * (8 - k);
        const std::uint16_t tiles[4] = {dither_row0[2 * k],
                                        static_cast<std::uint16_t>(dither_row0[16 - complement_level] ^ 0xFFFF),
                                        dither_row0[k], 0x0000};
        for (const std::uint16_t t : tiles) {
            std::snprintf(line, sizeof line, "out 007E %04X", t);
            expected.push_back(line);
        }
        expected.push_back("out 007C 00 cli");
    }
    EXPECT_EQ(service.trace_lines(), expected);
    // The outlines of the strips, each in its own colour: strip 0 (from V0 at screen 280,
    // row 90) in red, strip 7 (to V2 at 360, row 110) in blue and no red.
    const std::vector<std::uint8_t> blue = plane(0);
    const std::vector<std::uint8_t> red = plane(1);
    EXPECT_TRUE(dot(red, 280, 90));
    EXPECT_FALSE(dot(blue, 280, 100));
    EXPECT_TRUE(dot(blue, 360, 110));
    EXPECT_FALSE(dot(red, 360, 100));
    EXPECT_FALSE(dot(blue, 305, 100));  // inside a strip
    EXPECT_FALSE(dot(red, 305, 100));
}

TEST_F(PlaneGradient, BehindTheFlatFillerNothingIsDrawnYet) {
    set_polygon({0, 0, 4, -40, 20, 40, 20, 40, -20, -40, -20});
    service.start_trace();
    gradient({16, 16, 16, 16, 16, 16, 16, 16});
    EXPECT_EQ(service.trace_lines(), Lines{});
    for (std::uint8_t p = 0; p < 4; ++p) {
        EXPECT_EQ(dots_set(plane(p)), 0u);
    }
    EXPECT_EQ(plane_tiles(), std::vector<std::int16_t>(16, -1));  // 7 x 16 / 8 + 1 x 16 / 8 = 16
}

}  // namespace
}  // namespace lumo3d
