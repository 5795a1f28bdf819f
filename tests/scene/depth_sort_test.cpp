#include "scene/depth_sort.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bare_platform.hpp"

namespace lumo3d {
namespace {

using testing::BarePlatform;

struct SortCase {
    std::vector<std::int32_t> keys;
    std::string companions;  // one letter per entry
    std::vector<std::int32_t> sorted_keys;
    std::string sorted_companions;
};

// Largest key first, by the selection sort's own swaps: equal keys do not keep their order.
const SortCase sort_cases[] = {
    {{2, 2, 3}, "abc", {3, 2, 2}, "cba"},
    {{500, 500, 700}, "abc", {700, 500, 500}, "cba"},
    {{1, 2, 3, 4}, "abcd", {4, 3, 2, 1}, "dcba"},
    {{3, 1, 3, 2, 3}, "abcde", {3, 3, 3, 2, 1}, "acedb"},
    {{5, 5, 5}, "abc", {5, 5, 5}, "abc"},
    {{-1, 0, -2147483647 - 1, 2147483647}, "abcd", {2147483647, 0, -1, -2147483647 - 1}, "dbac"},
    {{7}, "a", {7}, "a"},
};

class SortByKey : public ::testing::Test {
protected:
    static constexpr std::uint32_t canary = 0xC3C3C3C3;

    // Lays the keys and companions out with a canary behind each array, sorts them with
    // `sort` and reads them back.
    template <class Sort>
    std::pair<std::vector<std::int32_t>, std::string> sort_with(const SortCase& c, std::uint16_t companion_size,
                                                                std::int16_t last, Sort sort) {
        Platform& p = bare.platform();
        const FarPtr keys = BarePlatform::memory, companions = BarePlatform::memory + 0x1000;
        const auto count = static_cast<std::uint16_t>(c.keys.size());
        for (std::uint16_t i = 0; i < count; ++i) {
            p.poke32(keys + 4u * i, static_cast<std::uint32_t>(c.keys[i]));
            const std::uint32_t companion = 0x1000u * i + static_cast<std::uint8_t>(c.companions[i]);
            companion_size == 4 ? p.poke32(companions + 4u * i, companion)
                                : p.poke16(companions + 2u * i, static_cast<std::uint16_t>(companion));
        }
        p.poke32(keys + 4u * count, canary);
        p.poke32(companions + static_cast<std::uint32_t>(companion_size * count), canary);
        sort(p, last, keys, companions);
        EXPECT_EQ(p.peek32(keys + 4u * count), canary);
        EXPECT_EQ(p.peek32(companions + static_cast<std::uint32_t>(companion_size * count)), canary);
        std::vector<std::int32_t> sorted_keys;
        std::string sorted_companions;
        for (std::uint16_t i = 0; i < count; ++i) {
            sorted_keys.push_back(static_cast<std::int32_t>(p.peek32(keys + 4u * i)));
            const std::uint32_t companion =
                companion_size == 4 ? p.peek32(companions + 4u * i) : p.peek16(companions + 2u * i);
            sorted_companions += static_cast<char>(companion & 0xFF);
            // The whole entry moves: its upper part says where it came from.
            EXPECT_EQ(companion >> 12,
                      static_cast<std::uint32_t>(c.companions.find(static_cast<char>(companion & 0xFF))));
        }
        return {sorted_keys, sorted_companions};
    }

    BarePlatform bare;
};

TEST_F(SortByKey, FarAndShortSortTheSameWay) {
    for (const SortCase& c : sort_cases) {
        const auto last = static_cast<std::int16_t>(c.keys.size() - 1);
        const auto far = sort_with(c, 4, last, sort_by_key_far);
        EXPECT_EQ(far.first, c.sorted_keys) << c.companions;
        EXPECT_EQ(far.second, c.sorted_companions) << c.companions;
        const auto short_version = sort_with(c, 2, last, sort_by_key_short);
        EXPECT_EQ(short_version.first, c.sorted_keys) << c.companions;
        EXPECT_EQ(short_version.second, c.sorted_companions) << c.companions;
    }
}

TEST_F(SortByKey, LastIndexOfZeroOrLessChangesNothing) {
    const SortCase reversed{{1, 2, 3}, "abc", {1, 2, 3}, "abc"};
    for (const std::int16_t last : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}}) {
        EXPECT_EQ(sort_with(reversed, 4, last, sort_by_key_far), std::make_pair(reversed.keys, reversed.companions));
        EXPECT_EQ(sort_with(reversed, 2, last, sort_by_key_short), std::make_pair(reversed.keys, reversed.companions));
    }
}

// Arrays that run past the end of their segment continue at its offset 0, as array_element
// addresses them, whether the sort can walk them directly or not.
TEST_F(SortByKey, ArraysThatWrapAtTheSegmentsEndSortTheSameWay) {
    Platform& p = bare.platform();
    const SortCase& c = sort_cases[3];  // five entries
    const auto last = static_cast<std::int16_t>(c.keys.size() - 1);
    const FarPtr keys = FarPtr::at(0x4800, 0xFFF8), companions = FarPtr::at(0x5800, 0xFFFC);
    for (const std::uint16_t companion_size : {std::uint16_t{4}, std::uint16_t{2}}) {
        for (std::uint16_t i = 0; i <= last; ++i) {
            p.poke32(keys + 4u * i, static_cast<std::uint32_t>(c.keys[i]));
            companion_size == 4 ? p.poke32(companions + 4u * i, static_cast<std::uint8_t>(c.companions[i]))
                                : p.poke16(companions + 2u * i, static_cast<std::uint8_t>(c.companions[i]));
        }
        (companion_size == 4 ? sort_by_key_far : sort_by_key_short)(p, last, keys, companions);
        std::vector<std::int32_t> sorted_keys;
        std::string sorted_companions;
        for (std::uint16_t i = 0; i <= last; ++i) {
            sorted_keys.push_back(static_cast<std::int32_t>(p.peek32(keys + 4u * i)));
            sorted_companions +=
                static_cast<char>(companion_size == 4 ? p.peek32(companions + 4u * i) : p.peek16(companions + 2u * i));
        }
        EXPECT_EQ(sorted_keys, c.sorted_keys) << companion_size;
        EXPECT_EQ(sorted_companions, c.sorted_companions) << companion_size;
    }
}

// A last index short of the arrays sorts only that far.
TEST_F(SortByKey, SortsUpToTheLastIndex) {
    const SortCase c{{1, 2, 3, 9}, "abcd", {}, ""};
    EXPECT_EQ(sort_with(c, 4, 2, sort_by_key_far),
              std::make_pair(std::vector<std::int32_t>{3, 2, 1, 9}, std::string("cbad")));
}

}  // namespace
}  // namespace lumo3d
