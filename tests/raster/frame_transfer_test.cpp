#include "raster/frame_transfer.hpp"

#include <gtest/gtest.h>

#include <random>

#include "resident/service_environment.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using testing::ServiceMachine;
using Frame = std::vector<std::uint8_t>;
using Plane = std::vector<std::uint8_t>;

// The planes a frame gives, dot by dot as the frame's layout defines them: frame byte
// (X, Y) is plane byte 80 Y + X / 4, its low nibble on bit 7 - 2 (X % 4), its high nibble
// on bit 6 - 2 (X % 4). Bytes 16000 and up keep `rest`.
std::array<Plane, 4> reference_planes(const Frame& frame, std::uint8_t rest) {
    std::array<Plane, 4> planes;
    for (Plane& p : planes) {
        p.assign(32768, rest);
        std::fill(p.begin(), p.begin() + 16000, 0);
    }
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t byte = frame[static_cast<std::size_t>(y * 320 + x)];
            const std::size_t at = static_cast<std::size_t>(80 * y + x / 4);
            for (int p = 0; p < 4; ++p) {
                const int left = (byte >> p) & 1;
                const int right = (byte >> (p + 4)) & 1;
                planes[static_cast<std::size_t>(p)][at] |=
                    static_cast<std::uint8_t>(left << (7 - 2 * (x % 4)) | right << (6 - 2 * (x % 4)));
            }
        }
    }
    return planes;
}

class FrameTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        // The frame at offset 10h of its segment, with 16 bytes of canary on either side.
        const FarPtr area = service.allocate(64000 + 32);
        service.fill(area, 64000 + 32, 0xCC);
        frame = area + 16;
        const FarPtr environment = service.allocate(service_environment::size);
        service.write_far(environment + service_environment::frame_buffer, frame);
        service.client().set_environment(environment);
        const Plane background(32768, 0xA5);
        for (std::uint8_t bank = 0; bank < 2; ++bank) {
            for (std::uint8_t p = 0; p < 4; ++p) {
                service.write_plane(bank, p, background);
            }
        }
        service.call(14);
    }
    void write_frame(const Frame& bytes) { service.write_block(frame, bytes); }
    std::array<Plane, 4> planes(std::uint8_t bank = 0) const {
        return {service.plane(bank, 0), service.plane(bank, 1), service.plane(bank, 2), service.plane(bank, 3)};
    }

    ServiceMachine service;
    FarPtr frame;
};

TEST_F(FrameTransfer, TheLowNibbleIsTheLeftDot) {
    Frame bytes(64000, 0);
    bytes[0] = 0x21;  // dot 0 colour 1, dot 1 colour 2
    bytes[3] = 0xF0;  // dot 6 colour 0, dot 7 colour 15
    write_frame(bytes);
    service.call(100);
    const auto p = planes();
    EXPECT_EQ(p[0][0], 0x81);
    EXPECT_EQ(p[1][0], 0x41);
    EXPECT_EQ(p[2][0], 0x01);
    EXPECT_EQ(p[3][0], 0x01);
    EXPECT_EQ(p[0][1], 0x00);
}

TEST_F(FrameTransfer, RowOneNinetyNineEndsAtPlaneByte15999) {
    Frame bytes(64000, 0);
    bytes[63999] = 0xFF;  // (319, 199)
    write_frame(bytes);
    service.call(100);
    for (const Plane& p : planes()) {
        EXPECT_EQ(p[15999], 0x03);
        EXPECT_EQ(p[15998], 0x00);
        EXPECT_EQ(p[16000], 0xA5);
    }
}

TEST_F(FrameTransfer, AnyFrameGivesTheDotsItsLayoutDefines) {
    std::mt19937 random(6);
    Frame bytes(64000);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    write_frame(bytes);
    service.start_trace();
    service.call(100, FarPtr{});
    EXPECT_EQ(service.trace_lines(), std::vector<std::string>{});  // plain stores, no charger
    const auto expected = reference_planes(bytes, 0xA5);
    const auto actual = planes();
    for (std::size_t p = 0; p < 4; ++p) {
        EXPECT_EQ(actual[p], expected[p]) << "plane " << p;
    }
    EXPECT_EQ(service.read8(frame + 0xFFFFFFFFu), 0xCC);
}

TEST_F(FrameTransfer, GoesToTheDrawingPage) {
    Frame bytes(64000, 0x77);
    write_frame(bytes);
    service.call_with_words(16, std::vector<std::uint16_t>{1});
    service.call(100);
    const auto expected = reference_planes(bytes, 0xA5);
    EXPECT_EQ(planes(1)[2], expected[2]);
    EXPECT_EQ(planes(0)[2][0], 0x00);  // as graphics start cleared it
}

TEST_F(FrameTransfer, ClearThenTransferZeroesRowsUpTo199) {
    write_frame(Frame(64000, 0x5A));
    service.call(101, FarPtr{});
    EXPECT_EQ(service.read_block(frame, 64000), Frame(64000, 0));
    EXPECT_EQ(service.read_block(frame + 0xFFF0u, 16), Frame(16, 0xCC));  // the canary before
    EXPECT_EQ(service.read_block(frame + 64000, 16), Frame(16, 0xCC));    // and after
    service.call(100);
    for (const Plane& p : planes()) {
        EXPECT_EQ(std::count(p.begin(), p.begin() + 16000, 0), 16000);
        EXPECT_EQ(std::count(p.begin() + 16000, p.end(), 0xA5), 16768);
    }
}

TEST(FrameTransferAcrossTheSegment, WrapsTheFrameWithinItsSegment) {
    // A frame from 3000:F000: its offsets wrap, so bytes 4096 and up lie from 3000:0000 on. From
    // an offset that is no multiple of 4, a doubleword of the frame lies across offset FFFFh; at
    // FFFFh itself the frame's first byte is the only one before the wrap.
    for (const std::uint16_t offset :
         {std::uint16_t{0xF000}, std::uint16_t{0xF003}, std::uint16_t{0xFFFE}, std::uint16_t{0xFFFF}}) {
        ServiceMachine service;
        const FarPtr frame = FarPtr::at(0x3000, offset);
        const std::uint32_t before_wrap = 0x10000u - offset;
        Frame bytes(64000);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 37 + i / 320);
        }
        service.write_block(frame, bytes);
        const FarPtr just_before = FarPtr::at(0x3000, static_cast<std::uint16_t>(offset - 1));
        service.write8(just_before, 0xCC);
        EXPECT_EQ(service.read8(FarPtr::at(0x3000, 0x0000)), bytes[before_wrap]);
        const FarPtr environment = service.allocate(service_environment::size);
        service.write_far(environment + service_environment::frame_buffer, frame);
        service.client().set_environment(environment);
        service.call(14);
        service.call(100);
        const auto expected = reference_planes(bytes, 0x00);
        for (std::uint8_t p = 0; p < 4; ++p) {
            EXPECT_EQ(service.plane(0, p), expected[p]) << "plane " << int{p} << ", frame at offset " << offset;
        }
        service.call(101);
        EXPECT_EQ(service.read_block(FarPtr::at(0x3000, 0x0000), 64000 - before_wrap), Frame(64000 - before_wrap, 0))
            << offset;
        EXPECT_EQ(service.read_block(frame, before_wrap), Frame(before_wrap, 0)) << offset;
        EXPECT_EQ(service.read8(just_before), 0xCC) << offset;
    }
}

TEST(FrameTransferWithoutEnvironment, LeavesMemoryAlone) {
    ServiceMachine service;
    // The vectors and the BIOS area, where a null frame buffer points.
    const std::vector<std::uint8_t> low_memory = service.read_block(FarPtr::at(0, 0), 0x600);
    const Plane background(32768, 0xA5);
    service.write_plane(0, 1, background);
    service.call(101);
    service.call(100);
    EXPECT_EQ(service.read_block(FarPtr::at(0, 0), 0x600), low_memory);
    EXPECT_EQ(service.plane(0, 1), background);
}

}  // namespace
}  // namespace lumo3d
