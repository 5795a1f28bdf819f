#include "pc98/memory.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lumo3d::pc98 {
namespace {

// Counts what reaches a device page, to tell the fast path from the handler.
class RecordingDevice final : public MemoryDevice {
public:
    std::uint8_t read8(LinearAddress a) override {
        reads.push_back(a.value);
        return 0x5A;
    }
    void write8(LinearAddress a, std::uint8_t v) override { writes.push_back({a.value, v}); }

    std::vector<std::uint32_t> reads;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> writes;
};

TEST(FarPtr, LinearAddressIsSegmentTimesSixteenPlusOffsetOnTwentyLines) {
    EXPECT_EQ((FarPtr::at(0x2000, 0x0100)).linear().value, 0x20100u);
    EXPECT_EQ((FarPtr::at(0x0000, 0x01E8)).linear().value, 0x001E8u);
    EXPECT_EQ((FarPtr::at(0xFFFF, 0xFFFF)).linear().value, 0x0FFEFu);  // wraps past 1 MiB
    EXPECT_EQ((FarPtr::at(0xFFFF, 0x0010)).linear().value, 0x00000u);
}

TEST(FarPtr, OffsetArithmeticWrapsWithinTheSegment) {
    const FarPtr p = FarPtr::at(0x3000, 0xFFFE);
    EXPECT_EQ(p + 4, (FarPtr::at(0x3000, 0x0002)));
    EXPECT_EQ(FarPtr::from_u32(0x12345678u), (FarPtr::at(0x1234, 0x5678)));
    EXPECT_TRUE(FarPtr::none().is_none());
    EXPECT_TRUE(FarPtr{}.is_null());
}

TEST(Memory, WordsAreLittleEndianAndWrapWithinTheSegment) {
    Memory m;
    m.write32(FarPtr::at(0x2000, 0x0100), 0x11223344u);
    EXPECT_EQ(m.read8(FarPtr::at(0x2000, 0x0100)), 0x44);
    EXPECT_EQ(m.read16(FarPtr::at(0x2000, 0x0102)), 0x1122);

    // A doubleword at FFFEh: the last two bytes land at offsets 0 and 1 of the same segment.
    m.write32(FarPtr::at(0x2000, 0xFFFE), 0xAABBCCDDu);
    EXPECT_EQ(m.read8(FarPtr::at(0x2000, 0xFFFE)), 0xDD);
    EXPECT_EQ(m.read8(FarPtr::at(0x2000, 0xFFFF)), 0xCC);
    EXPECT_EQ(m.read8(FarPtr::at(0x2000, 0x0000)), 0xBB);
    EXPECT_EQ(m.read8(FarPtr::at(0x2000, 0x0001)), 0xAA);
    EXPECT_EQ(m.read8(FarPtr::at(0x3000, 0x0000)), 0x00);  // the next segment is untouched
    EXPECT_EQ(m.read32(FarPtr::at(0x2000, 0xFFFE)), 0xAABBCCDDu);
}

TEST(Memory, ValuesAcrossAPageBoundaryKeepTheirBytes) {
    Memory m;
    const FarPtr across = FarPtr::at(0x2000, 0x0FFF);  // linear 20FFFh: the word spans two pages
    m.write16(across, 0xBEEF);
    EXPECT_EQ(m.read8(across), 0xEF);
    EXPECT_EQ(m.read8(across + 1), 0xBE);
    EXPECT_EQ(m.read16(across), 0xBEEF);
}

TEST(Memory, DevicePagesSeeEveryByteAndPlainPagesNone) {
    Memory m;
    RecordingDevice device;
    m.map_device(0xA8, 1, device);                  // A8000h-A8FFFh
    m.write16(FarPtr::at(0xA700, 0x0FFF), 0x1234);  // A7FFFh plain, A8000h the device
    EXPECT_EQ(m.read8(FarPtr::at(0xA700, 0x0FFF)), 0x34);
    ASSERT_EQ(device.writes.size(), 1u);
    EXPECT_EQ(device.writes[0], (std::pair<std::uint32_t, std::uint8_t>{0xA8000, 0x12}));
    EXPECT_EQ(m.read16(FarPtr::at(0xA800, 0x0000)), 0x5A5A);
    EXPECT_EQ(device.reads.size(), 2u);

    m.map_ram(0xA8, 1);
    m.write8(FarPtr::at(0xA800, 0x0000), 7);
    EXPECT_EQ(m.read8(FarPtr::at(0xA800, 0x0000)), 7);
    EXPECT_EQ(device.writes.size(), 1u);
}

TEST(Memory, RemappingPointsPagesElsewhereWithoutCopying) {
    Memory m;
    std::vector<std::uint8_t> bank(2 * Memory::page_size, 0x66);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> remaps;
    m.set_remap_listener([&](std::uint32_t first, std::uint32_t count) { remaps.push_back({first, count}); });

    m.map_host(0xC0, 2, bank.data());
    EXPECT_EQ(m.read8(FarPtr::at(0xC000, 0x1FFF)), 0x66);
    m.write8(FarPtr::at(0xC000, 0x1000), 0x01);
    EXPECT_EQ(bank[Memory::page_size], 0x01);
    EXPECT_EQ(remaps, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0xC0, 2}}));
}

TEST(Memory, FillAndBlocksWrapWithinTheSegmentAndCrossPages) {
    Memory m;
    m.fill(FarPtr::at(0x2000, 0xFFF0), 0x20, 0xAB);  // 16 bytes at the top, 16 at the bottom
    EXPECT_EQ(m.read8(FarPtr::at(0x2000, 0xFFF0)), 0xAB);
    EXPECT_EQ(m.read8(FarPtr::at(0x2000, 0x000F)), 0xAB);
    EXPECT_EQ(m.read8(FarPtr::at(0x2000, 0x0010)), 0x00);
    EXPECT_EQ(m.read8(FarPtr::at(0x3000, 0x0000)), 0x00);

    std::vector<std::uint8_t> data(10000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    m.write_block(FarPtr::at(0x4000, 0x0123), data);
    std::vector<std::uint8_t> back(data.size());
    m.read_block(FarPtr::at(0x4000, 0x0123), back);
    EXPECT_EQ(back, data);
}

TEST(Memory, OpenBusReadsAllOnesAndKeepsNothing) {
    Memory m;
    OpenBus bus;
    m.map_device(0xC0, 16, bus);
    m.write32(FarPtr::at(0xC000, 0x0000), 0);
    EXPECT_EQ(m.read32(FarPtr::at(0xC000, 0x0000)), 0xFFFFFFFFu);
}

TEST(Memory, AHostRunNeedsPlainPagesThatFollowOneAnotherOnTheHost) {
    Memory m;
    std::vector<std::uint8_t> other(2 * Memory::page_size);
    // RAM is one piece: a run over many pages is a host pointer into it.
    EXPECT_EQ(m.host_run(FarPtr::at(0x2000, 0x0010), 64000), m.ram() + 0x20010);
    EXPECT_EQ(m.host_run(FarPtr::at(0x2000, 0x0000), 0), nullptr);
    EXPECT_EQ(m.host_run(FarPtr::at(0x2000, 0xFFF0), 0x20), nullptr);  // would wrap the segment
    EXPECT_EQ(m.host_run(FarPtr::at(0xFFFF, 0xFFF0), 0x20), nullptr);  // would wrap the address space

    // Pages mapped elsewhere on the host break a run that crosses into them, not one inside.
    m.map_host(0x31, 2, other.data());
    EXPECT_EQ(m.host_run(FarPtr::at(0x3000, 0x0F00), 0x200), nullptr);
    EXPECT_EQ(m.host_run(FarPtr::at(0x3000, 0x1000), 0x2000), other.data());
    EXPECT_EQ(m.host_run(FarPtr::at(0x3000, 0x1800), 0x1000), other.data() + 0x800);
    EXPECT_EQ(m.host_run(FarPtr::at(0x3000, 0x2000), 0x1001), nullptr);

    OpenBus bus;
    m.map_device(0x40, 1, bus);
    EXPECT_EQ(m.host_run(FarPtr::at(0x4000, 0x0000), 1), nullptr);
}

// A run asked for again is answered from what was found before, but never past a change of the
// table, and never for another segment's view of the same bytes.
TEST(Memory, AHostRunAskedForAgainFollowsEveryChangeOfTheTable) {
    Memory m;
    std::vector<std::uint8_t> other(2 * Memory::page_size);
    OpenBus bus;
    const FarPtr run = FarPtr::at(0x3000, 0x0000);
    ASSERT_EQ(m.host_run(run, 0x2000), m.ram() + 0x30000);
    ASSERT_EQ(m.host_run(run, 0x2000), m.ram() + 0x30000);

    m.map_device(0x31, 1, bus);
    EXPECT_EQ(m.host_run(run, 0x2000), nullptr);
    m.map_host(0x30, 2, other.data());
    EXPECT_EQ(m.host_run(run, 0x2000), other.data());
    m.map_ram(0x30, 2);
    EXPECT_EQ(m.host_run(run, 0x2000), m.ram() + 0x30000);

    // The same first byte and length from a segment whose end the run would pass.
    EXPECT_EQ(m.host_run(FarPtr::at(0x2F00, 0x1000), 0xF001), nullptr);
    EXPECT_EQ(m.host_run(FarPtr::at(0x3000, 0x0000), 0xF001), m.ram() + 0x30000);
    EXPECT_EQ(m.host_run(FarPtr::at(0x2F00, 0x1000), 0xF001), nullptr);
    // Another length from the same byte is looked at afresh.
    m.map_device(0x3F, 1, bus);
    EXPECT_EQ(m.host_run(run, 0xE000), m.ram() + 0x30000);
    EXPECT_EQ(m.host_run(run, 0xF001), nullptr);
}

}  // namespace
}  // namespace lumo3d::pc98
