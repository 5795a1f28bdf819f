#include "pc98/expanded_memory.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "pc98/machine.hpp"

namespace lumo3d::pc98 {
namespace {

// Interrupt 67h as a program calls it: registers in, registers out.
class ExpandedMemoryTest : public ::testing::Test {
protected:
    explicit ExpandedMemoryTest(const MachineConfig& config = {}) : m(config) {}

    Registers ems(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t dx = 0) {
        Registers& r = m.cpu();
        r.ax = ax;
        r.bx = bx;
        r.cx = 0x1234;
        r.dx = dx;
        m.interrupt(0x67);
        return r;
    }
    std::uint16_t allocate(std::uint16_t pages) {
        const Registers r = ems(0x4300, pages);
        EXPECT_EQ(r.ah(), ems_status::ok);
        return r.dx;
    }
    std::uint8_t map(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle) {
        return ems(static_cast<std::uint16_t>(0x4400 | physical), logical, handle).ah();
    }
    FarPtr frame(std::uint8_t physical, std::uint16_t offset = 0) {
        return FarPtr::at(m.expanded_memory().state().frame_segment,
                          static_cast<std::uint16_t>(physical * 0x4000u + offset));
    }

    Machine m;
};

TEST_F(ExpandedMemoryTest, ReportsStatusFrameCountsAndVersion) {
    EXPECT_EQ(ems(0x4000).ah(), 0);
    const Registers frame = ems(0x4100);
    EXPECT_EQ(frame.ah(), 0);
    EXPECT_EQ(frame.bx, 0xC000);
    const Registers counts = ems(0x4200);
    EXPECT_EQ(counts.ah(), 0);
    EXPECT_EQ(counts.bx, 256);
    EXPECT_EQ(counts.dx, 256);
    const Registers version = ems(0x4600);
    EXPECT_EQ(version.ax, 0x0040);
    EXPECT_EQ(version.cx, 0x1234);  // registers that carry no result are kept
}

TEST_F(ExpandedMemoryTest, FirstAllocationGetsHandleOneAndHandlesAreReused) {
    EXPECT_EQ(allocate(4), 1);
    EXPECT_EQ(allocate(2), 2);
    EXPECT_EQ(ems(0x4200).bx, 250);
    EXPECT_EQ(ems(0x4500, 0, 1).ah(), ems_status::ok);
    EXPECT_EQ(ems(0x4200).bx, 254);
    EXPECT_EQ(allocate(1), 1);
}

struct StatusCase {
    const char* what;
    std::uint16_t ax, bx, dx;
    std::uint8_t status;
};

TEST_F(ExpandedMemoryTest, RejectsBadRequestsWithTheStandardStatusCodes) {
    const std::uint16_t handle = allocate(3);  // logical pages 0 to 2
    const StatusCase cases[] = {
        {"zero pages", 0x4300, 0, 0, ems_status::zero_pages},
        {"more than the board holds", 0x4300, 257, 0, ems_status::more_than_total},
        {"more than is free", 0x4300, 254, 0, ems_status::more_than_free},
        {"physical page 4", 0x4404, 0, handle, ems_status::physical_page_out_of_range},
        {"an unallocated handle", 0x4400, 0, 7, ems_status::invalid_handle},
        {"a handle beyond the table", 0x4400, 0, 0x8000, ems_status::invalid_handle},
        {"logical page past the allocation", 0x4400, 3, handle, ems_status::logical_page_out_of_range},
        {"a page of the system's empty handle", 0x4400, 0, 0, ems_status::logical_page_out_of_range},
        {"freeing an unallocated handle", 0x4500, 0, 9, ems_status::invalid_handle},
        {"an undefined function", 0x4F00, 0, 0, ems_status::undefined_function},
    };
    for (const StatusCase& c : cases) {
        const Registers r = ems(c.ax, c.bx, c.dx);
        EXPECT_EQ(r.ah(), c.status) << c.what;
        EXPECT_EQ(r.dx, c.dx) << c.what;  // a failed allocation hands out no handle
    }
    EXPECT_EQ(ems(0x4200).bx, 253);
}

TEST_F(ExpandedMemoryTest, RunsOutOfHandles) {
    for (std::uint16_t h = 1; h < 64; ++h) {
        EXPECT_EQ(allocate(1), h);
    }
    EXPECT_EQ(ems(0x4300, 1).ah(), ems_status::no_free_handle);
}

TEST_F(ExpandedMemoryTest, UnmappedFramePagesReadAsOpenBus) {
    m.memory().write8(frame(2, 5), 0x12);
    EXPECT_EQ(m.memory().read8(frame(2, 5)), 0xFF);
    EXPECT_EQ(m.memory().read32(frame(0)), 0xFFFFFFFFu);
}

TEST_F(ExpandedMemoryTest, MappingRewritesThePageTableAndCopiesNothing) {
    const std::uint16_t handle = allocate(8);
    ASSERT_EQ(map(0, 5, handle), ems_status::ok);
    m.memory().write16(frame(0, 0x3FFE), 0xBEEF);  // the last word of logical page 5
    const std::uint8_t* host = m.memory().page(0xC3).host;
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host[0xFFE], 0xEF);

    // The same logical page in a second physical page shows the very same bytes.
    ASSERT_EQ(map(3, 5, handle), ems_status::ok);
    EXPECT_EQ(m.memory().page(0xCF).host, host);
    EXPECT_EQ(m.memory().read16(frame(3, 0x3FFE)), 0xBEEF);
    m.memory().write8(frame(3, 0), 0x42);
    EXPECT_EQ(m.memory().read8(frame(0, 0)), 0x42);

    // Another page takes its place; the first keeps its contents for later.
    ASSERT_EQ(map(0, 6, handle), ems_status::ok);
    EXPECT_EQ(m.memory().read16(frame(0, 0x3FFE)), 0x0000);
    ASSERT_EQ(map(0, 5, handle), ems_status::ok);
    EXPECT_EQ(m.memory().read16(frame(0, 0x3FFE)), 0xBEEF);
    EXPECT_EQ(m.expanded_memory().state().frame[0], (ExpandedMemory::Mapping{handle, 5}));
}

TEST_F(ExpandedMemoryTest, FfffUnmapsAndFreeingAHandleUnmapsItsPages) {
    const std::uint16_t a = allocate(1);
    const std::uint16_t b = allocate(1);
    ASSERT_EQ(map(0, 0, a), ems_status::ok);
    ASSERT_EQ(map(1, 0, b), ems_status::ok);
    ASSERT_EQ(map(2, 0, a), ems_status::ok);
    m.memory().write8(frame(1), 0x11);
    ASSERT_EQ(map(2, 0xFFFF, a), ems_status::ok);
    EXPECT_EQ(m.memory().read8(frame(2)), 0xFF);

    ASSERT_EQ(ems(0x4500, 0, a).ah(), ems_status::ok);
    EXPECT_EQ(m.memory().read8(frame(0)), 0xFF);
    EXPECT_EQ(m.memory().read8(frame(1)), 0x11);  // the other handle's page stays
    EXPECT_EQ(map(0, 0, a), ems_status::invalid_handle);
}

TEST_F(ExpandedMemoryTest, ANewAllocationReadsAsZeros) {
    const std::uint16_t a = allocate(1);
    ASSERT_EQ(map(0, 0, a), ems_status::ok);
    m.memory().fill(frame(0), 0x4000, 0x77);
    ASSERT_EQ(ems(0x4500, 0, a).ah(), 0);
    const std::uint16_t b = allocate(1);  // the same board page again
    ASSERT_EQ(map(0, 0, b), ems_status::ok);
    EXPECT_EQ(m.memory().read32(frame(0, 0x100)), 0u);
}

TEST_F(ExpandedMemoryTest, WritePagesFillsLogicalPagesWithoutTouchingTheFrame) {
    const std::uint16_t handle = allocate(3);
    std::vector<std::uint8_t> bytes(0x4000 + 10);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i / 0x100 + i);
    }
    ExpandedMemory& ems_board = m.expanded_memory();
    EXPECT_EQ(ems_board.write_pages(handle, 1, bytes), ems_status::ok);
    EXPECT_EQ(m.memory().read8(frame(0)), 0xFF);  // nothing mapped yet
    ASSERT_EQ(map(0, 1, handle), ems_status::ok);
    ASSERT_EQ(map(1, 2, handle), ems_status::ok);
    std::vector<std::uint8_t> back(bytes.size());
    m.memory().read_block(frame(0), back);
    EXPECT_EQ(back, bytes);

    EXPECT_EQ(ems_board.write_pages(handle, 2, bytes), ems_status::logical_page_out_of_range);
    EXPECT_EQ(ems_board.write_pages(handle, 4, {}), ems_status::logical_page_out_of_range);
    EXPECT_EQ(ems_board.write_pages(9, 0, bytes), ems_status::invalid_handle);
}

// Mapping a page again that already shows costs no new entries, but a frame page that something
// else mapped over in the meantime shows the expanded memory again after the call.
TEST_F(ExpandedMemoryTest, MappingAgainShowsThePageEvenWhereTheTableWasChangedMeanwhile) {
    const std::uint16_t handle = allocate(2);
    ASSERT_EQ(map(0, 0, handle), ems_status::ok);
    m.memory().write8(frame(0), 0x3C);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> remaps;
    m.memory().set_remap_listener([&](std::uint32_t first, std::uint32_t count) { remaps.push_back({first, count}); });
    ASSERT_EQ(map(0, 0, handle), ems_status::ok);
    EXPECT_TRUE(remaps.empty());

    const std::uint32_t first_page = frame(0).linear().value / Memory::page_size;
    m.memory().map_ram(first_page, 4);  // RAM over the window's first page, behind the manager's back
    EXPECT_NE(m.memory().read8(frame(0)), 0x3C);
    ASSERT_EQ(map(0, 0, handle), ems_status::ok);
    EXPECT_EQ(m.memory().read8(frame(0)), 0x3C);
    ASSERT_EQ(map(0, 1, handle), ems_status::ok);
    EXPECT_EQ(m.memory().read8(frame(0)), 0x00);
}

class ExpandedMemoryAtD000 : public ExpandedMemoryTest {
protected:
    ExpandedMemoryAtD000() : ExpandedMemoryTest(MachineConfig{{0xD000, 16, 4}}) {}
};

TEST_F(ExpandedMemoryAtD000, TheFrameAndTheBoardAreConfigurable) {
    EXPECT_EQ(ems(0x4100).bx, 0xD000);
    EXPECT_EQ(ems(0x4200).dx, 16);
    const std::uint16_t handle = allocate(2);
    ASSERT_EQ(map(0, 1, handle), ems_status::ok);
    m.memory().write8(FarPtr::at(0xD000, 0), 0x5A);
    EXPECT_EQ(m.memory().read8(FarPtr::at(0xD000, 0)), 0x5A);
    EXPECT_NE(m.memory().read8(FarPtr::at(0xC000, 0)), 0xFF);  // C000h is plain memory again
    EXPECT_EQ(allocate(1), 2);
    EXPECT_EQ(allocate(1), 3);
    EXPECT_EQ(ems(0x4300, 1).ah(), ems_status::no_free_handle);
}

TEST(ExpandedMemoryConfig, RejectsAFrameOutsideTheExpansionArea) {
    for (const std::uint16_t segment :
         {std::uint16_t{0xB000}, std::uint16_t{0xC100}, std::uint16_t{0xD400}, std::uint16_t{0xE000}}) {
        EXPECT_THROW(Machine(MachineConfig{{segment, 16, 4}}), std::invalid_argument) << std::hex << segment;
    }
}

}  // namespace
}  // namespace lumo3d::pc98
