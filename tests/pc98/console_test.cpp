// The console keeps the bytes written last in bounded memory, counts and digests every byte,
// and tells the bytes written since a moment as far as it keeps them.
#include "pc98/console.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumo3d::pc98 {
namespace {

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    }
    return bytes;
}

// Writes `bytes` in pieces of `piece` bytes.
void write_in_pieces(Console& console, const std::vector<std::uint8_t>& bytes, std::size_t piece) {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        console.write(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    }
}

// A program that writes for ever held every byte: a gigabyte in a quarter of a minute.
TEST(Console, ItKeepsTheLastBytesInBoundedMemoryHoweverMuchIsWritten) {
    const std::vector<std::uint8_t> all = pattern(10 * Console::kept_bytes + 123, 1);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4093}, Console::kept_bytes + 5, all.size()}) {
        SCOPED_TRACE(piece);
        Console console;
        write_in_pieces(console, all, piece);
        EXPECT_EQ(console.written(), all.size());
        const std::vector<std::uint8_t>& kept = console.bytes();
        EXPECT_GE(kept.size(), Console::kept_bytes);
        EXPECT_LE(kept.size(), 2 * Console::kept_bytes);
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.end() - static_cast<std::ptrdiff_t>(kept.size())));
    }
}

TEST(Console, TheDigestTellsEveryByteWhateverThePieces) {
    const std::vector<std::uint8_t> all = pattern(3 * Console::kept_bytes, 9);
    Console whole, pieces, other;
    whole.write(all);
    write_in_pieces(pieces, all, 1000);
    std::vector<std::uint8_t> changed = all;
    changed[10] ^= 1;  // long gone from what the console keeps
    other.write(changed);
    EXPECT_EQ(whole.digest(), pieces.digest());
    EXPECT_NE(whole.digest(), other.digest());
    EXPECT_EQ(whole.bytes(), other.bytes());
    EXPECT_NE(Console().digest(), whole.digest());
}

TEST(Console, BytesSinceAMomentAreThoseWrittenSinceAsFarAsTheyAreKept) {
    Console console;
    const std::vector<std::uint8_t> first = pattern(100, 3);
    console.write(first);
    const std::uint64_t moment = console.written();
    const std::vector<std::uint8_t> then = pattern(50, 4);
    console.write(then);
    EXPECT_EQ(console.bytes_since(moment), then);
    EXPECT_EQ(console.bytes_since(0).size(), 150u);
    EXPECT_TRUE(console.bytes_since(console.written()).empty());

    const std::vector<std::uint8_t> flood = pattern(5 * Console::kept_bytes, 5);
    console.write(flood);
    const std::vector<std::uint8_t> since = console.bytes_since(moment);
    EXPECT_EQ(since, console.bytes());
    EXPECT_TRUE(std::equal(since.begin(), since.end(), flood.end() - static_cast<std::ptrdiff_t>(since.size())));
}

TEST(Console, WhatItHoldsIsPutBackWhole) {
    Console console;
    console.write(pattern(1000, 6));
    const Console::Saved saved = console.save();
    const Console copy = console;
    console.write(pattern(3 * Console::kept_bytes, 7));
    console.restore(saved);
    EXPECT_EQ(console.bytes(), copy.bytes());
    EXPECT_EQ(console.written(), copy.written());
    EXPECT_EQ(console.digest(), copy.digest());
}

}  // namespace
}  // namespace lumo3d::pc98
