#include "fixmath/scalar.hpp"

#include <gtest/gtest.h>

#include "pc98/dos/dos.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using testing::ServiceMachine;

struct SqrtCase {
    std::uint32_t n;
    std::uint32_t root;
};

TEST(IntegerSqrt, IsTheFloorOfTheRoot) {
    const SqrtCase cases[] = {{0, 0},
                              {1, 1},
                              {2, 1},
                              {3, 1},
                              {4, 2},
                              {5, 2},
                              {8, 2},
                              {9, 3},
                              {15, 3},
                              {16, 4},
                              {24, 4},
                              {25, 5},
                              {65535, 255},
                              {65536, 256},
                              {4294836225u, 65535},
                              {4294967295u, 65535}};
    for (const SqrtCase& c : cases) {
        EXPECT_EQ(integer_sqrt(c.n), c.root) << "n = " << c.n;
    }
}

TEST(IntegerSqrt, HoldsAcrossNeighboursOfSquares) {
    for (std::uint32_t r = 1; r < 65536; r += 251) {
        EXPECT_EQ(integer_sqrt(r * r), r);
        EXPECT_EQ(integer_sqrt(r * r - 1), r - 1);
        EXPECT_EQ(integer_sqrt(r * r + 2 * r), r);  // (r + 1)^2 - 1
    }
}

struct LengthCase {
    std::int32_t x, y, z;
    std::int32_t length;
};

TEST(VectorLength, HalvesLargeComponentsBeforeTheRoot) {
    const LengthCase cases[] = {
        {3, 4, 0, 5},
        {-3, 4, 0, 5},
        {0, 0, -7, 7},
        {30000, 40000, 0, 50000},  // two halvings: root of 7500, 10000 is 12500
        {16385, 0, 0, 16384},      // one halving loses the low bit
        {16383, 0, 0, 16383},
        {16384, 0, 0, 16384},
        {-1000001, 0, 0, 1000000},  // six halvings drop the low bits: 15625 << 6
    };
    for (const LengthCase& c : cases) {
        EXPECT_EQ(vector_length(c.x, c.y, c.z), c.length) << c.x << ", " << c.y << ", " << c.z;
    }
}

struct NormalizeCase {
    std::int16_t in[3];
    std::int16_t out[3];
};

// Through interrupt 7Ah, function 32: +0 source, +4 destination.
class NormalizeVector : public ::testing::Test {
protected:
    std::vector<std::int16_t> normalize(const std::int16_t (&v)[3], bool in_place = false) {
        const FarPtr source = service.allocate(6);
        const FarPtr destination = in_place ? source : service.allocate(6);
        service.write_words(source, v);
        service.write_far(ServiceMachine::block_memory, source);
        service.write_far(ServiceMachine::block_memory + 4, destination);
        service.call(32, ServiceMachine::block_memory);
        return service.read_words(destination, 3);
    }

    ServiceMachine service;
};

TEST_F(NormalizeVector, ScalesToLength1024TruncatingTowardZero) {
    const NormalizeCase cases[] = {
        {{3, 4, 0}, {614, 819, 0}},
        {{-3, 4, 0}, {-614, 819, 0}},  // truncation toward zero, not -615
        {{0, 0, 7}, {0, 0, 1024}},
        {{1, 1, 1}, {1024, 1024, 1024}},                 // the length of (1, 1, 1) is taken as 1
        {{-32768, -32768, -32768}, {-591, -591, -591}},  // the sum of squares is unsigned
        {{32767, 0, 0}, {1024, 0, 0}},
    };
    for (const NormalizeCase& c : cases) {
        EXPECT_EQ(normalize(c.in), std::vector<std::int16_t>(std::begin(c.out), std::end(c.out)))
            << c.in[0] << ", " << c.in[1] << ", " << c.in[2];
    }
}

TEST_F(NormalizeVector, InPlaceGivesTheSameResult) {
    EXPECT_EQ(normalize({-3, 4, 0}, true), (std::vector<std::int16_t>{-614, 819, 0}));
    EXPECT_EQ(normalize({100, -200, 300}, true), normalize({100, -200, 300}));
}

TEST_F(NormalizeVector, ZeroVectorEndsTheClientWithDivideOverflow) {
    const std::int16_t zero[3] = {0, 0, 0};
    try {
        normalize(zero);
        FAIL() << "the division by the zero length came back";
    } catch (const pc98::ProgramExit& exit) {
        EXPECT_EQ(exit.status, (pc98::ExitStatus{pc98::divide_overflow_exit_code, pc98::Termination::divide_error}));
    }
    const std::vector<std::uint8_t> bytes = service.console_bytes();
    const std::string console(bytes.begin(), bytes.end());
    EXPECT_EQ(console, "\r\nDivide overflow\r\n");
}

}  // namespace
}  // namespace lumo3d
