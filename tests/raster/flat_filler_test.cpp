#include "raster/flat_filler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "fixmath/vector_types.hpp"
#include "pc98/machine.hpp"
#include "raster/screen_polygon.hpp"
#include "resident/service_state.hpp"
#include "tests/support/frame_diff.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using testing::Frame;
using testing::RowSpan;

using Vertices = std::vector<std::pair<int, int>>;

// The window graphics start sets: (0, 0)-(639, 399) on a 640 x 400 screen.
constexpr ClipWindow default_window{0, 0, 639, 399, 0, 0, 639, 399, -320, 319, -199, 0, 0, 639, 399};
// The window (100, 50)-(104, 59): w = 5, h = 10; drawing (0, 0) is screen (102, 55).
constexpr ClipWindow small_window{100, 50, 104, 59, 100, 50, 104, 59, -2, 1, -4, 0, 0, 639, 399};

// The filler on a bare machine: the state in a scratch data segment, the polygon and colour
// in another, the frame buffer with a canary byte on either side.
class FlatFiller : public ::testing::Test {
protected:
    static constexpr FarPtr frame = FarPtr::at(0x5000, 0x0010);
    static constexpr FarPtr colour_byte = FarPtr::at(0x4000, 0x0000);
    static constexpr FarPtr polygon = FarPtr::at(0x4000, 0x0100);
    static constexpr std::uint8_t canary = 0xA5;

    FlatFiller() {
        reset_service_state(p.state(), FarPtr{}, FarPtr{});
        p.state().frame_buffer = frame;
        p.state().clip = default_window;
        machine.memory().write8(FarPtr::at(0x5000, 0x000F), canary);
        machine.memory().write8(frame + 64000, canary);
    }

    void fill(const Vertices& v, std::uint8_t colour) {
        poke_s16(p, polygon + screen_polygon_field::vertex_count, static_cast<std::int16_t>(v.size()));
        for (std::size_t k = 0; k < v.size(); ++k) {
            poke_s16(p, vertex_address(polygon, static_cast<std::uint16_t>(k)), static_cast<std::int16_t>(v[k].first));
            poke_s16(p, vertex_address(polygon, static_cast<std::uint16_t>(k)) + 2,
                     static_cast<std::int16_t>(v[k].second));
        }
        p.poke8(colour_byte, colour);
        p.poke8(colour_byte + 1, 0xEE);  // the word's high byte is not the colour
        fill_flat_polygon(p, polygon, colour_byte);
    }
    Frame frame_bytes() {
        Frame f(64000);
        machine.memory().read_block(frame, f);
        return f;
    }
    Frame draw(const Vertices& v, std::uint8_t colour = 5) {
        fill(v, colour);
        return frame_bytes();
    }
    void clear_frame() { machine.memory().fill(frame, 64000, 0); }
    bool canaries_intact() {
        return machine.memory().read8(FarPtr::at(0x5000, 0x000F)) == canary &&
               machine.memory().read8(frame + 64000) == canary;
    }

    pc98::Machine machine;
    platform::ServiceHome home{0x3000, 0x0000, 0x00B4, 0x3100, {}};
    Platform p{machine, home};
};

TEST_F(FlatFiller, TheWorkedTriangleRowByRow) {
    const RowSpan rows[] = {
        {50, 160, 160},  {51, 159, 160},  {52, 159, 161},  {53, 158, 161},  {54, 158, 162},  {55, 157, 162},
        {56, 157, 163},  {57, 156, 163},  {58, 156, 164},  {59, 155, 164},  {60, 155, 165},  {61, 154, 165},
        {62, 154, 166},  {63, 153, 166},  {64, 153, 167},  {65, 152, 167},  {66, 152, 168},  {67, 151, 168},
        {68, 151, 169},  {69, 150, 169},  {70, 150, 170},  {71, 149, 170},  {72, 149, 171},  {73, 148, 171},
        {74, 148, 172},  {75, 147, 172},  {76, 147, 173},  {77, 146, 173},  {78, 146, 174},  {79, 145, 174},
        {80, 145, 175},  {81, 144, 175},  {82, 144, 176},  {83, 143, 176},  {84, 143, 177},  {85, 142, 177},
        {86, 142, 178},  {87, 141, 178},  {88, 141, 179},  {89, 140, 179},  {90, 140, 180},  {91, 139, 180},
        {92, 139, 181},  {93, 138, 181},  {94, 138, 182},  {95, 137, 182},  {96, 137, 183},  {97, 136, 183},
        {98, 136, 184},  {99, 135, 184},  {100, 135, 185}, {101, 134, 185}, {102, 134, 186}, {103, 133, 186},
        {104, 133, 187}, {105, 132, 187}, {106, 132, 188}, {107, 131, 188}, {108, 131, 189}, {109, 130, 189},
        {110, 130, 190}, {111, 129, 190}, {112, 129, 191}, {113, 128, 191}, {114, 128, 192}, {115, 127, 192},
        {116, 127, 193}, {117, 126, 193}, {118, 126, 194}, {119, 125, 194}, {120, 125, 195}, {121, 124, 195},
        {122, 124, 196}, {123, 123, 196}, {124, 123, 197}, {125, 122, 197}, {126, 122, 198}, {127, 121, 198},
        {128, 121, 199}, {129, 120, 199}, {130, 120, 200}, {131, 119, 200}, {132, 119, 201}, {133, 118, 201},
        {134, 118, 202}, {135, 117, 202}, {136, 117, 203}, {137, 116, 203}, {138, 116, 204}, {139, 115, 204},
        {140, 115, 205}, {141, 114, 205}, {142, 114, 206}, {143, 113, 206}, {144, 113, 207}, {145, 112, 207},
        {146, 112, 208}, {147, 111, 208}, {148, 111, 209}, {149, 110, 209}, {150, 110, 210},
    };
    EXPECT_TRUE(testing::frames_match(testing::frame_with_spans(rows, 5), draw({{0, 100}, {100, -100}, {-100, -100}})));
    EXPECT_EQ(p.state().edges.span_top_row, 50);
    EXPECT_EQ(p.state().edges.span_bottom_row, 150);
}

TEST_F(FlatFiller, TheWindingDoesNotMatter) {
    const Frame clockwise = draw({{0, 100}, {100, -100}, {-100, -100}});
    clear_frame();
    EXPECT_TRUE(testing::frames_match(clockwise, draw({{-100, -100}, {100, -100}, {0, 100}})));
}

struct ShapeCase {
    const char* what;
    ClipWindow window;
    Vertices vertices;
    std::vector<RowSpan> rows;
};

TEST_F(FlatFiller, ShapesAndWindows) {
    const ShapeCase cases[] = {
        {"every vertex in one frame row after halving draws nothing",
         default_window,
         {{-100, 100}, {100, 99}, {0, 99}},
         {}},
        {"y = 200 maps to row 0, y = -199 to row 199: the whole frame",
         default_window,
         {{-320, 200}, {319, 200}, {319, -199}, {-320, -199}},
         [] {
             std::vector<RowSpan> all;
             for (int r = 0; r < 200; ++r) {
                 all.push_back({r, 0, 319});
             }
             return all;
         }()},
        {"a narrow window cuts rows, never columns",
         small_window,
         {{-1000, 10}, {1000, 10}, {1000, -10}, {-1000, -10}},
         {{25, 0, 319}, {26, 0, 319}, {27, 0, 319}, {28, 0, 319}, {29, 0, 319}}},
        {"wholly left of the window's drawing x: nothing, though it would reach the frame",
         small_window,
         {{-1000, 10}, {-3, 10}, {-3, -10}, {-1000, -10}},
         {}},
        {"wholly right of it: nothing", small_window, {{2, 10}, {1000, 10}, {1000, -10}, {2, -10}}, {}},
        {"spans beyond column 319 are cut there and never run into the next row",
         default_window,
         {{300, 0}, {700, 50}, {700, -50}},
         {{99, 318, 319}, {100, 310, 319}, {101, 318, 319}}},
        {"a row crossed by four edges keeps the last down and the last up edge",
         default_window,
         {{-100, 100}, {0, 0}, {100, 100}, {100, -100}, {-100, -100}},
         [] {
             std::vector<RowSpan> square;
             for (int r = 50; r <= 150; ++r) {
                 square.push_back({r, 110, 210});
             }
             return square;
         }()},
        {"no vertices draws nothing", default_window, {}, {}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        clear_frame();
        p.state().clip = c.window;
        EXPECT_TRUE(testing::frames_match(testing::frame_with_spans(c.rows, 9), draw(c.vertices, 9)));
        EXPECT_TRUE(canaries_intact());
    }
}

TEST_F(FlatFiller, ATwoVertexPolygonFillsOnePixelPerRowAlongItsSegment) {
    std::vector<RowSpan> line;
    for (int i = 0; i <= 100; ++i) {
        line.push_back({50 + i, 160 + i / 2, 160 + i / 2});
    }
    EXPECT_TRUE(testing::frames_match(testing::frame_with_spans(line, 3), draw({{0, 100}, {100, -100}}, 3)));
    for (int r = 50; r <= 150; ++r) {
        EXPECT_EQ(p.state().edges.edge_x_down[r], p.state().edges.edge_x_up[r]) << "row " << r;
    }
}

TEST_F(FlatFiller, TwoTrianglesSharingADiagonalLeaveNoGap) {
    fill({{-100, 100}, {100, 100}, {100, -100}}, 1);
    fill({{-100, 100}, {100, -100}, {-100, -100}}, 2);
    const Frame f = frame_bytes();
    for (int r = 50; r <= 150; ++r) {
        for (int x = 110; x <= 210; ++x) {
            ASSERT_NE(f[static_cast<std::size_t>(r * 320 + x)], 0) << "row " << r << ", column " << x;
        }
    }
}

TEST_F(FlatFiller, DrawsNothingWithoutAWindowOrAFrameBuffer) {
    const Vertices triangle{{0, 100}, {100, -100}, {-100, -100}};

    p.state().clip = ClipWindow{};  // before graphics start: every edge is cut away
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), draw(triangle)));

    ClipWindow below = default_window;  // a window wholly below the screen: clamped edges cross
    below.window_top = below.clip_top = 450;
    below.window_bottom = 500;
    p.state().clip = below;
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), draw(triangle)));

    // A null frame buffer would put the polygon over the vector table.
    p.state().clip = default_window;
    p.state().frame_buffer = FarPtr{};
    std::vector<std::uint8_t> vectors(0x400), after(0x400);
    machine.memory().read_block(FarPtr::at(0, 0), vectors);
    fill({{-320, 200}, {319, 200}, {319, -199}, {-320, -199}}, 7);
    machine.memory().read_block(FarPtr::at(0, 0), after);
    EXPECT_EQ(after, vectors);
}

TEST_F(FlatFiller, RowsOfAWindowBeyondTheEdgeTablesAreHeldToThem) {
    // No call of function 19 leaves such a window, but a fill over the resident's own state can
    // write one: rows -1500 .. 1500. The rows are held to the tables' 400, so the triangle (frame
    // rows -350 .. 150) is cut at row 0 as the screen window cuts it, never walked from row -350.
    const Vertices triangle{{-200, 900}, {200, 900}, {0, -100}};
    const Frame screen = draw(triangle);
    clear_frame();
    ClipWindow beyond = default_window;
    beyond.clip_top = -3000;
    beyond.clip_bottom = 3000;
    p.state().clip = beyond;
    EXPECT_TRUE(testing::frames_match(screen, draw(triangle)));
}

TEST_F(FlatFiller, OnlyTheColoursFirstByteIsWritten) {
    const Frame f = draw({{0, 100}, {100, -100}, {-100, -100}}, 0xF0);
    EXPECT_EQ(f[100 * 320 + 160], 0xF0);
}

// Function 22 through interrupt 7Ah, after graphics start (function 14) and with a window of
// function 19: the filler reads the window that the display services derive.
class FunctionTwentyTwo : public ::testing::Test {
protected:
    FunctionTwentyTwo() : environment(service.set_standard_environment()) {
        polygon = service.allocate(6 + 4 * 8);
        colour = service.allocate(2);
    }
    Frame fill(const Vertices& v, std::uint8_t c) { return fill_at(polygon, v, c); }
    Frame fill_at(FarPtr at, const Vertices& v, std::uint8_t c) {
        service.write16(at + 4, static_cast<std::uint16_t>(v.size()));
        for (std::size_t k = 0; k < v.size(); ++k) {
            service.write16(at + static_cast<std::uint32_t>(6 + 4 * k), static_cast<std::uint16_t>(v[k].first));
            service.write16(at + static_cast<std::uint32_t>(8 + 4 * k), static_cast<std::uint16_t>(v[k].second));
        }
        service.write8(colour, c);
        service.client().fill_flat_polygon(at, colour);
        return service.read_block(environment.frame_buffer, 64000);
    }

    testing::ServiceMachine service;
    client::BuiltEnvironment environment;
    FarPtr polygon, colour;
};

TEST_F(FunctionTwentyTwo, DrawsNothingBeforeGraphicsStartAndTheWorkedTriangleAfterIt) {
    const Vertices triangle{{0, 100}, {100, -100}, {-100, -100}};
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), fill(triangle, 5)));
    service.call(14);
    const Frame f = fill(triangle, 5);
    const RowSpan samples[] = {{50, 160, 160}, {51, 159, 160}, {75, 147, 172}, {100, 135, 185}, {150, 110, 210}};
    for (const RowSpan& s : samples) {
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= s.first && x <= s.last;
            ASSERT_EQ(f[static_cast<std::size_t>(s.row * 320 + x)], inside ? 5 : 0) << "row " << s.row << " x " << x;
        }
    }
}

TEST_F(FunctionTwentyTwo, AWindowMovesTheOriginAndCutsTheRows) {
    service.call(14);
    service.call_with_words(19, std::vector<std::uint16_t>{104, 59, 100, 50});  // (100, 50)-(104, 59)
    // Drawing (0, 0) is screen (102, 55): (+-1, +-1) spans screen 101..103 and 54..56, frame
    // columns 50 and 51 of rows 27 and 28. Rows are cut to the window's, 25 to 29.
    const Frame f = fill({{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}, 8);
    EXPECT_TRUE(
        testing::frames_match(testing::frame_with_spans(std::vector<RowSpan>{{27, 50, 51}, {28, 50, 51}}, 8), f));
    const Frame tall = fill({{-1, 100}, {1, 100}, {1, -100}, {-1, -100}}, 8);
    std::vector<RowSpan> rows;
    for (int r = 25; r <= 29; ++r) {
        rows.push_back({r, 50, 51});
    }
    EXPECT_TRUE(testing::frames_match(testing::frame_with_spans(rows, 8), tall));
}

// A polygon whose vertices end the segment at every place, so that each word of them in turn
// lies across offset FFFFh: read wrapping within the segment, it fills as it does from a plain
// place.
TEST_F(FunctionTwentyTwo, VerticesAcrossTheSegmentsEndFillAsAnyOther) {
    service.call(14);
    const Vertices hexagon{{-200, 0}, {-100, 150}, {100, 150}, {200, 0}, {100, -150}, {-100, -150}};
    const Frame plain = fill(hexagon, 3);
    ASSERT_GT(std::count(plain.begin(), plain.end(), 3), 10000);
    const FarPtr segment = service.allocate(0x10000);
    for (std::uint16_t back = 1; back <= 6 + 4 * 6; ++back) {
        service.call(101);
        EXPECT_TRUE(
            testing::frames_match(plain, fill_at(segment + static_cast<std::uint16_t>(0x10000 - back), hexagon, 3)))
            << "the record " << back << " bytes before the end";
    }
}

// The filler as the 16-bit registers compute it (Arithmetic::sixteen_bit, noting whether any
// 16-bit sum or difference overflowed), or with unbounded integers (Arithmetic::exact).
enum class Arithmetic { sixteen_bit, exact };

class ReferenceFiller {
public:
    explicit ReferenceFiller(Arithmetic a) : m_arithmetic(a) {}

    Frame draw(const ClipWindow& w, const Vertices& v, std::uint8_t colour) {
        Frame f = testing::blank_frame();
        const std::int64_t top = w.clip_top >> 1;
        const std::int64_t bottom = w.clip_bottom >> 1;
        const std::size_t n = v.size();
        bool left_ok = false, right_ok = false;
        for (const auto& [x, y] : v) {
            left_ok = left_ok || x >= w.rel_min_x;
            right_ok = right_ok || x <= w.rel_max_x;
        }
        if (top > bottom || !left_ok || !right_ok) {
            return f;
        }
        std::int64_t span_top = 399, span_bottom = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const auto map = [&](std::pair<int, int> q) {
                return std::pair<std::int64_t, std::int64_t>{
                    word(word(q.first + std::int64_t{w.window_left}) - w.rel_min_x),
                    word(word(std::int64_t{w.window_bottom} + w.rel_min_y) - q.second) >> 1};
            };
            auto [x0, y0] = map(v[k]);
            auto [x1, y1] = map(v[(k + 1) % n]);
            if (y0 == y1) {
                continue;
            }
            bool down = y0 < y1;
            if (!down) {
                std::swap(x0, x1);
                std::swap(y0, y1);
            }
            if (top > y1 || bottom < y0) {
                continue;
            }
            bool corrected = false;
            if (top > y0) {
                x0 = word(x0 + word(truncate((top - y0) * word(x1 - x0), y1 - y0)));
                y0 = top;
                corrected = true;
            }
            if (bottom < y1) {
                x1 = word(x1 + word(truncate((bottom - y1) * word(x0 - x1), y0 - y1)));
                y1 = bottom;
                corrected = true;
            }
            if (corrected && y0 == y1) {
                continue;
            }
            x0 >>= 1;
            x1 >>= 1;
            span_top = std::min(span_top, y0);
            span_bottom = std::max(span_bottom, y1);
            const std::int64_t slope = truncate(word(x1 - x0) * 65536, y1 - y0);
            std::int64_t accumulator = x0 * 65536;
            for (std::int64_t row = y0; row <= y1; ++row) {
                (down ? m_down : m_up)[row] =
                    m_arithmetic == Arithmetic::exact
                        ? accumulator >> 16
                        : static_cast<std::int16_t>(static_cast<std::int32_t>(accumulator) >> 16);
                accumulator += slope;
            }
        }
        for (std::int64_t y = span_top; y <= span_bottom; ++y) {
            const std::int64_t left = std::min(m_down[y], m_up[y]);
            const std::int64_t right = std::max(m_down[y], m_up[y]);
            for (std::int64_t x = std::max<std::int64_t>(left, 0); x <= std::min<std::int64_t>(right, 319); ++x) {
                f[static_cast<std::size_t>(y * 320 + x)] = colour;
            }
        }
        return f;
    }
    bool overflowed() const { return m_overflowed; }

private:
    // A 16-bit result, or the exact one.
    std::int64_t word(std::int64_t v) {
        if (m_arithmetic == Arithmetic::exact) {
            return v;
        }
        const std::int16_t low = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
        m_overflowed = m_overflowed || low != v;
        return low;
    }
    static std::int64_t truncate(std::int64_t a, std::int64_t b) { return a / b; }

    Arithmetic m_arithmetic;
    bool m_overflowed = false;
    std::int64_t m_down[200] = {};
    std::int64_t m_up[200] = {};
};

Vertices random_triangle(std::mt19937& rng, int limit) {
    std::uniform_int_distribution<int> coordinate(-limit, limit);
    return {{coordinate(rng), coordinate(rng)}, {coordinate(rng), coordinate(rng)}, {coordinate(rng), coordinate(rng)}};
}

TEST_F(FlatFiller, InsideTheSixteenBitRangeEveryPixelIsTheSixteenBitResult) {
    std::mt19937 rng(1234);
    for (int i = 0; i < 400; ++i) {
        const ClipWindow& w = i % 4 == 3 ? small_window : default_window;
        p.state().clip = w;
        const Vertices v = random_triangle(rng, 900);
        ReferenceFiller reference(Arithmetic::sixteen_bit);
        const Frame expected = reference.draw(w, v, 4);
        ASSERT_FALSE(reference.overflowed());
        clear_frame();
        ASSERT_TRUE(testing::frames_match(expected, draw(v, 4)))
            << "(" << v[0].first << ", " << v[0].second << ") (" << v[1].first << ", " << v[1].second << ") ("
            << v[2].first << ", " << v[2].second << ")";
    }
}

TEST_F(FlatFiller, NearTheSixteenBitLimitsItDrawsWhatExactArithmeticGives) {
    // The whole field: the 16-bit sums of its right and top vertices wrap to the other side.
    const Vertices field{{-32767, 32767}, {32767, 32767}, {32767, -32767}, {-32767, -32767}};
    std::vector<RowSpan> all;
    for (int r = 0; r < 200; ++r) {
        all.push_back({r, 0, 319});
    }
    EXPECT_TRUE(testing::frames_match(testing::frame_with_spans(all, 6), draw(field, 6)));
    ReferenceFiller sixteen(Arithmetic::sixteen_bit);
    EXPECT_FALSE(testing::frames_match(testing::frame_with_spans(all, 6), sixteen.draw(default_window, field, 6)));

    std::mt19937 rng(99);
    int wrapped_differently = 0;
    for (int i = 0; i < 300; ++i) {
        const Vertices v = random_triangle(rng, 32767);
        const Frame expected = ReferenceFiller(Arithmetic::exact).draw(default_window, v, 4);
        wrapped_differently += expected != ReferenceFiller(Arithmetic::sixteen_bit).draw(default_window, v, 4) ? 1 : 0;
        clear_frame();
        ASSERT_TRUE(testing::frames_match(expected, draw(v, 4)))
            << "(" << v[0].first << ", " << v[0].second << ") (" << v[1].first << ", " << v[1].second << ") ("
            << v[2].first << ", " << v[2].second << ")";
    }
    EXPECT_GT(wrapped_differently, 30);  // the 16-bit arithmetic draws many of them elsewhere
}

// Through function 22, as either resident runs it: random triangles, small and near the 16-bit
// limits, in the whole screen's window and in a small one, each as exact arithmetic draws it.
TEST_F(FunctionTwentyTwo, RandomTrianglesInEitherWindowAreTheExactResult) {
    service.call(14);
    std::mt19937 rng(2024);
    for (int i = 0; i < 120; ++i) {
        const bool small = i % 3 == 2;
        if (small) {
            service.call_with_words(19, std::vector<std::uint16_t>{104, 59, 100, 50});
        } else if (i % 3 == 0) {
            service.call_with_words(19, std::vector<std::uint16_t>{639, 399, 0, 0});
        }
        const Vertices v = random_triangle(rng, i % 2 == 0 ? 400 : 32767);
        service.call(101);
        const Frame expected = ReferenceFiller(Arithmetic::exact).draw(small ? small_window : default_window, v, 9);
        ASSERT_TRUE(testing::frames_match(expected, fill(v, 9)))
            << "(" << v[0].first << ", " << v[0].second << ") (" << v[1].first << ", " << v[1].second << ") ("
            << v[2].first << ", " << v[2].second << ")";
    }
}

// In a window whose centre is an odd column, the field's two sides map 32,768 columns apart: an
// edge between them one row high has a slope beyond 32 bits, in either direction, and fills as
// exact arithmetic does.
TEST_F(FunctionTwentyTwo, AnEdgeAcrossTheWholeFieldInOneRowIsTheExactResult) {
    service.call(14);
    service.call_with_words(19, std::vector<std::uint16_t>{638, 399, 0, 0});
    constexpr ClipWindow odd_centre{0, 0, 638, 399, 0, 0, 638, 399, -319, 318, -199, 0, 0, 639, 399};
    for (const Vertices& v :
         {Vertices{{-32768, 100}, {32767, 98}, {0, -100}}, Vertices{{-32768, 98}, {32767, 100}, {0, -100}},
          Vertices{{32767, 98}, {-32768, 100}, {-32768, -100}}}) {
        service.call(101);
        const Frame expected = ReferenceFiller(Arithmetic::exact).draw(odd_centre, v, 9);
        ASSERT_GT(std::count(expected.begin(), expected.end(), 9), 1000);
        EXPECT_TRUE(testing::frames_match(expected, fill(v, 9)))
            << "(" << v[0].first << ", " << v[0].second << ") (" << v[1].first << ", " << v[1].second << ") ("
            << v[2].first << ", " << v[2].second << ")";
    }
}

}  // namespace
}  // namespace lumo3d
