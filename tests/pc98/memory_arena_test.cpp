#include "pc98/dos/memory_arena.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lumo3d::pc98 {
namespace {

constexpr std::uint16_t first = 0x1000;
constexpr std::uint16_t end = 0x2000;  // 0FFFh paragraphs of memory behind the first header

class Arena : public ::testing::Test {
protected:
    std::uint8_t signature(std::uint16_t segment) {
        return memory.read8(FarPtr::at(static_cast<std::uint16_t>(segment - 1), 0));
    }

    Memory memory;
    MemoryArena arena{memory, first, end};
};

TEST_F(Arena, AllocatesFirstFitAndSplitsTheRest) {
    const ArenaResult a = arena.allocate(0x100, 0x0555);
    const ArenaResult b = arena.allocate(0x20, 0x0555);
    ASSERT_EQ(a.error, 0);
    ASSERT_EQ(b.error, 0);
    EXPECT_EQ(a.segment, first + 1);
    EXPECT_EQ(b.segment, first + 1 + 0x100 + 1);
    EXPECT_EQ(signature(a.segment), 'M');
    EXPECT_EQ(memory.read16(FarPtr::at(first, 1)), 0x0555);  // owner
    EXPECT_EQ(memory.read16(FarPtr::at(first, 3)), 0x100);   // size
    const std::uint16_t rest = static_cast<std::uint16_t>(b.segment + 0x20);
    EXPECT_EQ(memory.read8(FarPtr::at(rest, 0)), 'Z');
    EXPECT_EQ(memory.read16(FarPtr::at(rest, 3)), end - rest - 1);
}

TEST_F(Arena, TooLargeARequestReportsTheLargestBlock) {
    arena.allocate(0x800, 1);
    const ArenaResult r = arena.allocate(0x900, 1);
    EXPECT_EQ(r.error, dos_error::not_enough_memory);
    EXPECT_EQ(r.largest, end - first - 1 - 0x800 - 1);
}

TEST_F(Arena, FreedNeighboursJoinAgain) {
    const ArenaResult a = arena.allocate(0x100, 1);
    const ArenaResult b = arena.allocate(0x100, 1);
    arena.allocate(0x100, 1);
    EXPECT_EQ(arena.free(a.segment), 0);
    EXPECT_EQ(arena.free(b.segment), 0);
    const ArenaResult joined = arena.allocate(0x180, 2);
    ASSERT_EQ(joined.error, 0);
    EXPECT_EQ(joined.segment, a.segment);
}

TEST_F(Arena, FreeingWhatIsNoBlockIsError9AndABrokenChainError7) {
    const ArenaResult a = arena.allocate(0x100, 1);
    const ArenaResult b = arena.allocate(0x100, 1);
    EXPECT_EQ(arena.free(static_cast<std::uint16_t>(a.segment + 5)), dos_error::invalid_block);
    // A block header that a program overwrote: the chain cannot be walked past it.
    memory.write8(FarPtr::at(static_cast<std::uint16_t>(a.segment - 1), 0), 0x00);
    EXPECT_EQ(arena.free(a.segment), dos_error::invalid_block);
    EXPECT_EQ(arena.free(b.segment), dos_error::arena_trashed);
    EXPECT_EQ(arena.allocate(0x10, 1).error, dos_error::arena_trashed);
}

TEST_F(Arena, ResizeShrinksInPlaceAndGrowsOnlyIntoFreeSpace) {
    const ArenaResult a = arena.allocate(0x100, 1);
    EXPECT_EQ(arena.resize(a.segment, 0x40).error, 0);
    EXPECT_EQ(arena.size_of(a.segment), 0x40);
    EXPECT_EQ(arena.resize(a.segment, 0x200).error, 0);
    EXPECT_EQ(arena.size_of(a.segment), 0x200);

    const ArenaResult b = arena.allocate(0x10, 1);
    ASSERT_EQ(b.error, 0);
    const ArenaResult too_big = arena.resize(a.segment, 0x300);
    EXPECT_EQ(too_big.error, dos_error::not_enough_memory);
    EXPECT_EQ(too_big.largest, 0x200);
    EXPECT_EQ(arena.size_of(a.segment), 0x200);
}

TEST_F(Arena, EndingAProgramFreesEveryBlockItOwns) {
    const ArenaResult a = arena.allocate(0x10, 7);
    arena.allocate(0x10, 8);
    const ArenaResult c = arena.allocate(0x10, 7);
    std::vector<std::uint16_t> released;
    arena.free_owned_by(7, [&](std::uint16_t segment, std::uint16_t) { released.push_back(segment); });
    EXPECT_EQ(released, (std::vector<std::uint16_t>{a.segment, c.segment}));
    EXPECT_EQ(memory.read16(FarPtr::at(static_cast<std::uint16_t>(a.segment - 1), 1)), 0);
}

// Sizes a program overwrote so that a block runs past the top of memory: walking on would wrap
// round to a header already passed, and every walk must end with error 7 instead.
TEST_F(Arena, AChainThatWrapsRoundIsBrokenNotEndless) {
    const ArenaResult a = arena.allocate(0x10, 7);
    const ArenaResult b = arena.allocate(0x10, 7);
    const std::uint16_t header = static_cast<std::uint16_t>(b.segment - 1);
    // The block ends exactly at 10000h + the first header: the next header read would be the first.
    memory.write16(FarPtr::at(header, 3), static_cast<std::uint16_t>(0x10000 + first - header - 1));
    EXPECT_EQ(arena.allocate(0x800, 1).error, dos_error::arena_trashed);
    EXPECT_EQ(arena.allocate_largest(1).error, dos_error::arena_trashed);
    // A header no walk reaches: looking for it must stop at the break.
    memory.write8(FarPtr::at(0x1E00, 0), 'M');
    EXPECT_EQ(arena.free(0x1E01), dos_error::arena_trashed);
    EXPECT_EQ(arena.resize(0x1E01, 4).error, dos_error::arena_trashed);
    std::vector<std::uint16_t> released;
    arena.free_owned_by(7, [&](std::uint16_t segment, std::uint16_t) { released.push_back(segment); });
    EXPECT_EQ(released, (std::vector<std::uint16_t>{a.segment, b.segment}));
}

// A free block whose size, merged with the free block after it, would pass FFFFh paragraphs.
TEST_F(Arena, MergingFreeBlocksNeverWrapsASize) {
    const ArenaResult a = arena.allocate(0x10, 7);
    ASSERT_EQ(arena.free(a.segment), 0);
    const std::uint16_t rest = static_cast<std::uint16_t>(a.segment + 0x10);
    memory.write16(FarPtr::at(rest, 3), 0xFFF0);  // the free 'Z' block after it now ends past FFFFh
    EXPECT_EQ(arena.allocate(0x20, 1).error, dos_error::arena_trashed);
}

}  // namespace
}  // namespace lumo3d::pc98
