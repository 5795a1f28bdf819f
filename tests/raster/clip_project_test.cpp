#include "raster/clip_project.hpp"

#include <gtest/gtest.h>

#include "fixmath/vector_types.hpp"
#include "pc98/machine.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {
namespace {

// The clipper on a bare machine: the state in a scratch data segment, the edge and its
// outputs in another.
class ClipProjectEdge : public ::testing::Test {
protected:
    static constexpr FarPtr a = FarPtr::at(0x4000, 0x00);
    static constexpr FarPtr b = FarPtr::at(0x4000, 0x0C);
    static constexpr FarPtr uv_a = FarPtr::at(0x4000, 0x18);
    static constexpr FarPtr uv_b = FarPtr::at(0x4000, 0x1C);
    static constexpr FarPtr out_a = FarPtr::at(0x4000, 0x20);
    static constexpr FarPtr out_b = FarPtr::at(0x4000, 0x24);
    static constexpr FarPtr out_uv_a = FarPtr::at(0x4000, 0x28);
    static constexpr FarPtr out_uv_b = FarPtr::at(0x4000, 0x2C);
    static constexpr std::int16_t untouched = 0x5555;

    struct Pair {
        std::int16_t first, second;
        bool operator==(const Pair&) const = default;
    };
    struct Outputs {
        EdgeClip result;
        Pair out_a, out_b, out_uv_a, out_uv_b;
        bool operator==(const Outputs&) const = default;
    };

    ClipProjectEdge() { reset_service_state(p.state(), FarPtr{}, FarPtr{}); }

    Outputs clip(std::int32_t near, std::int16_t scale, std::int16_t offset, LongVector3 va, LongVector3 vb, Pair ta,
                 Pair tb) {
        ServiceState& s = p.state();
        s.near_distance = near;
        s.projection_scale = scale;
        s.depth_offset = offset;
        write_long_vector3(p, a, va);
        write_long_vector3(p, b, vb);
        write_pair(uv_a, ta);
        write_pair(uv_b, tb);
        for (const FarPtr out : {out_a, out_b, out_uv_a, out_uv_b}) {
            write_pair(out, Pair{untouched, untouched});
        }
        const EdgeClip result = clip_project_edge(p, a, b, out_a, out_b, uv_a, uv_b, out_uv_a, out_uv_b);
        return Outputs{result, read_pair(out_a), read_pair(out_b), read_pair(out_uv_a), read_pair(out_uv_b)};
    }

    void write_pair(FarPtr at, Pair v) {
        poke_s16(p, at, v.first);
        poke_s16(p, at + 2, v.second);
    }
    Pair read_pair(FarPtr at) { return Pair{peek_s16(p, at), peek_s16(p, at + 2)}; }

    pc98::Machine machine;
    platform::ServiceHome home{0x3000, 0x0000, 0x00B4, 0x3100, {}};
    Platform p{machine, home};
};

struct ClipCase {
    const char* what;
    std::int32_t near;
    std::int16_t scale, offset;
    LongVector3 a, b;
    std::int16_t uv_a[2], uv_b[2];
    EdgeClip result;
    std::int16_t out_a[2], out_b[2], out_uv_a[2], out_uv_b[2];
};

TEST_F(ClipProjectEdge, ClassifiesInterpolatesAndProjects) {
    using enum EdgeClip;
    const ClipCase cases[] = {
        {"both in front: projected as they are",
         10,
         256,
         0,
         {100, 50, 20},
         {-100, -50, 40},
         {1, 2},
         {3, 4},
         edge_in_front,
         {1280, 640},
         {-640, -320},
         {1, 2},
         {3, 4}},
        {"an edge in the plane divides by N + O",
         10,
         100,
         5,
         {30, -15, 10},
         {45, 0, 10},
         {5, 6},
         {7, 8},
         edge_in_front,
         {200, -100},
         {300, 0},
         {5, 6},
         {7, 8}},
        {"the projection truncates toward zero",
         1,
         1,
         0,
         {-5, 5, 2},
         {7, -7, 2},
         {0, 0},
         {0, 0},
         edge_in_front,
         {-2, 2},
         {3, -3},
         {0, 0},
         {0, 0}},
        {"behind to a point on the plane: s = 0 gives that point twice",
         10,
         64,
         6,
         {50, 20, 0},
         {32, 16, 10},
         {9, 9},
         {200, 100},
         edge_enters,
         {128, 64},
         {128, 64},
         {200, 100},
         {200, 100}},
        {"on the plane to behind: the crossing is the point on the plane",
         10,
         64,
         6,
         {32, 16, 10},
         {50, 20, 0},
         {200, 100},
         {9, 9},
         edge_leaves,
         {128, 64},
         {128, 64},
         {200, 100},
         {200, 100}},
        {"leaving: interpolated from the end in front, toward zero",
         10,
         10,
         0,
         {0, 0, 13},
         {7, -7, 7},
         {0, 255},
         {200, 0},
         edge_leaves,
         {0, 0},
         {3, -3},
         {0, 255},
         {100, 128}},
        {"entering: interpolated from the end in front as well",
         10,
         10,
         0,
         {7, -7, 7},
         {0, 0, 13},
         {200, 0},
         {0, 255},
         edge_enters,
         {3, -3},
         {0, 0},
         {100, 128},
         {0, 255}},
        {"texture example: u 0 in front at N + 10, 200 behind at N - 10",
         50,
         1,
         0,
         {0, 0, 60},
         {0, 0, 40},
         {0, 0},
         {200, 0},
         edge_leaves,
         {0, 0},
         {0, 0},
         {0, 0},
         {100, 0}},
        {"far off to the side: clamped to +-32767, never -32768",
         1,
         1024,
         0,
         {1000000, -1000000, 1},
         {-32, 32, 1},
         {0, 0},
         {0, 0},
         edge_in_front,
         {32767, -32767},
         {-32767, 32767},
         {0, 0},
         {0, 0}},
        {"the interpolation product keeps its low 32 bits",
         0,
         1,
         1,
         {0, 0, 100000},
         {100000, 0, -1},
         {0, 0},
         {0, 0},
         edge_leaves,
         {0, 0},
         {14100, 0},
         {0, 0},
         {0, 0}},
    };
    for (const ClipCase& c : cases) {
        const Outputs got =
            clip(c.near, c.scale, c.offset, c.a, c.b, Pair{c.uv_a[0], c.uv_a[1]}, Pair{c.uv_b[0], c.uv_b[1]});
        const Outputs want{c.result, Pair{c.out_a[0], c.out_a[1]}, Pair{c.out_b[0], c.out_b[1]},
                           Pair{c.out_uv_a[0], c.out_uv_a[1]}, Pair{c.out_uv_b[0], c.out_uv_b[1]}};
        EXPECT_EQ(got.result, want.result) << c.what;
        EXPECT_EQ(got.out_a, want.out_a) << c.what;
        EXPECT_EQ(got.out_b, want.out_b) << c.what;
        EXPECT_EQ(got.out_uv_a, want.out_uv_a) << c.what;
        EXPECT_EQ(got.out_uv_b, want.out_uv_b) << c.what;
    }
}

TEST_F(ClipProjectEdge, BothBehindWritesNothing) {
    const Outputs got = clip(10, 256, 0, {1, 2, 9}, {3, 4, -50}, {1, 1}, {2, 2});
    EXPECT_EQ(got, (Outputs{EdgeClip::edge_behind,
                            {untouched, untouched},
                            {untouched, untouched},
                            {untouched, untouched},
                            {untouched, untouched}}));
}

TEST_F(ClipProjectEdge, ATestIsSignedAndAPointOnThePlaneIsInFront) {
    // z = -1 is behind a near plane at 0 however large the unsigned value would be.
    EXPECT_EQ(clip(0, 1, 1, {0, 0, -1}, {0, 0, -2}, {}, {}).result, EdgeClip::edge_behind);
    EXPECT_EQ(clip(-5, 1, 10, {0, 0, -5}, {0, 0, -6}, {}, {}).result, EdgeClip::edge_leaves);
}

}  // namespace
}  // namespace lumo3d
