#include "scene/depth_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "benchmarks/torus_mesh.hpp"
#include "scene/record_array.hpp"
#include "scene/selection_replay.hpp"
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

namespace lumo3d {
namespace {

// Entries in host memory for the replays and the plain selection sort alike: keys and
// companions whose positions repeat every `period` entries (0: never), as an array longer than
// its segment does.
struct HostEntries {
    std::vector<std::int32_t> keys;
    std::vector<std::uint32_t> companions;
    std::size_t period = 0;            // of the keys
    std::size_t companion_period = 0;  // of the companions, when it differs

    std::size_t slot(std::size_t i) const { return period == 0 ? i : i % period; }
    std::size_t companion_slot(std::size_t i) const {
        const std::size_t p = companion_period != 0 ? companion_period : period;
        return p == 0 ? i : i % p;
    }
    std::int32_t key(std::size_t i) const { return keys[slot(i)]; }
    void swap(std::uint16_t i, std::uint16_t m) {
        std::swap(companions[companion_slot(i)], companions[companion_slot(m)]);
        std::swap(keys[slot(i)], keys[slot(m)]);
    }
    bool operator==(const HostEntries&) const = default;
};

// The selection sort's arrays as the definition leaves them.
struct SelectionOrder {
    HostEntries& entries;
    std::int32_t key(std::int16_t i) const { return entries.key(static_cast<std::uint16_t>(i)); }
    void swap(std::int16_t i, std::int16_t j) {
        std::swap(entries.keys[entries.slot(static_cast<std::uint16_t>(i))],
                  entries.keys[entries.slot(static_cast<std::uint16_t>(j))]);
    }
};
struct SelectionCompanions {
    HostEntries& entries;
    void swap(std::int16_t i, std::int16_t j) {
        std::swap(entries.companions[entries.companion_slot(static_cast<std::uint16_t>(i))],
                  entries.companions[entries.companion_slot(static_cast<std::uint16_t>(j))]);
    }
};

HostEntries selection_sorted(HostEntries e, std::size_t n) {
    SelectionOrder keys{e};
    SelectionCompanions companions{e};
    selection_sort_by_key(static_cast<std::int16_t>(n - 1), keys, companions);
    return e;
}

HostEntries entries_of(const std::vector<std::int32_t>& keys, std::size_t period = 0) {
    HostEntries e{keys, {}, period};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        e.companions.push_back(static_cast<std::uint32_t>(i));
    }
    return e;
}

// Keys with many ties: n keys from `values` different ones (a wide spread when values is 0).
std::vector<std::int32_t> random_keys(std::size_t n, std::uint32_t values, std::uint32_t seed) {
    std::uint32_t state = seed * 2654435761u + 1;
    std::vector<std::int32_t> keys;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t r = state ^ (state >> 15);
        keys.push_back(values == 0 ? static_cast<std::int32_t>(r) : static_cast<std::int32_t>(r % values) - 2);
    }
    return keys;
}

// The depth keys of the benchmarks' torus as the object drawer lists them: the view z of the
// reference points of the polygons that face away from the eye, the torus tilted by 60 degrees
// and 300 in front of it.
std::vector<std::int32_t> torus_keys(int fineness) {
    const benchmarks::TorusMesh mesh = benchmarks::torus_mesh(fineness);
    std::vector<std::int32_t> keys;
    for (const benchmarks::TorusTriangle& t : mesh.triangles) {
        const auto whole = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
        const std::int32_t y = whole(t.centre[1]), z = whole(t.centre[2]);
        const std::int32_t ny = whole(1024 * t.inward[1]), nz = whole(1024 * t.inward[2]);
        const std::int32_t view_y = ((y * 512 + z * 887) >> 10), view_z = ((-y * 887 + z * 512) >> 10) + 300;
        const std::int32_t normal_y = (ny * 512 + nz * 887) >> 10, normal_z = (-ny * 887 + nz * 512) >> 10;
        if (whole(t.centre[0]) * whole(1024 * t.inward[0]) / 1024 + normal_y * view_y + normal_z * view_z >= 0) {
            keys.push_back(view_z);
        }
    }
    return keys;
}

struct ReplayCase {
    const char* name;
    std::vector<std::int32_t> keys;
};

std::vector<ReplayCase> replay_cases() {
    std::vector<ReplayCase> cases = {
        {"worked: (2, 2, 3)", {2, 2, 3}},
        {"worked: (3, 1, 3, 2, 3)", {3, 1, 3, 2, 3}},
        {"worked: extremes", {-1, 0, -2147483647 - 1, 2147483647}},
        {"all equal", std::vector<std::int32_t>(40, 7)},
        {"ascending", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"descending", {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"torus", torus_keys(1)},
        {"torus 4x", torus_keys(2)},
    };
    const std::size_t sizes[] = {2, 3, 5, 17, 64, 300, 1500};
    const std::uint32_t spreads[] = {2, 3, 10, 100, 0};
    std::uint32_t seed = 1;
    for (const std::size_t n : sizes) {
        for (const std::uint32_t values : spreads) {
            cases.push_back({"random", random_keys(n, values, seed++)});
        }
    }
    return cases;
}

// Each replay leaves the keys and the companions exactly as the selection sort does.
TEST(SelectionReplay, BothReplaysMakeTheSelectionSortsSwaps) {
    for (const ReplayCase& c : replay_cases()) {
        const std::size_t n = c.keys.size();
        const HostEntries expected = selection_sorted(entries_of(c.keys), n);
        std::vector<std::uint16_t> scratch(selection_replay::grouped_scratch_words(static_cast<std::uint32_t>(n)));
        HostEntries grouped = entries_of(c.keys);
        selection_replay::replay_grouped(grouped, static_cast<std::uint16_t>(n), scratch.data());
        EXPECT_EQ(grouped, expected) << c.name << ", " << n << " keys, by groups";
        // From a leaf a position to blocks of many.
        for (const std::uint16_t leaves :
             {std::uint16_t{2}, std::uint16_t{8}, std::uint16_t{64}, std::uint16_t{4096}}) {
            std::vector<std::uint16_t> tree(2u * leaves);
            HostEntries tournament = entries_of(c.keys);
            selection_replay::replay_tournament(tournament, static_cast<std::uint16_t>(n), tree.data(), leaves, 0);
            EXPECT_EQ(tournament, expected) << c.name << ", " << n << " keys, " << leaves << " leaves";
        }
    }
}

// Positions that share their entries (an array longer than its segment): the tournament reads
// the keys as they stand after each swap, and sorts as the selection sort does on such memory.
TEST(SelectionReplay, TheTournamentSortsEntriesThatRepeatAsTheSelectionSortDoes) {
    struct Repeating {
        std::size_t period, n;
        std::uint32_t values;
    };
    for (const Repeating r : {Repeating{4, 7, 3}, Repeating{8, 16, 2}, Repeating{64, 100, 5}, Repeating{300, 599, 40},
                              Repeating{300, 450, 0}}) {
        const HostEntries start =
            entries_of(random_keys(r.period, r.values, static_cast<std::uint32_t>(r.n)), r.period);
        const HostEntries expected = selection_sorted(start, r.n);
        for (const std::uint16_t leaves : {std::uint16_t{4}, std::uint16_t{1024}}) {
            std::vector<std::uint16_t> tree(2u * leaves);
            HostEntries tournament = start;
            selection_replay::replay_tournament(tournament, static_cast<std::uint16_t>(r.n), tree.data(), leaves,
                                                static_cast<std::uint16_t>(r.period));
            EXPECT_EQ(tournament, expected)
                << r.n << " positions over " << r.period << " entries, " << leaves << " leaves";
        }
    }
}

}  // namespace
}  // namespace lumo3d

namespace lumo3d {
namespace {

using testing::BarePlatform;

// Keys and companions where a client may put them: whole in their segments, running past the
// segment's end (an entry straddling offset FFFFh among them), longer than the segment (an
// entry then stands for two positions), or sharing memory. Sorted through sort_by_key_far and
// sort_by_key_short, they must come out as the selection sort leaves the same memory: the
// replays where they take the arrays, the selection sort itself where they do not.
struct PlacedArrays {
    const char* name;
    FarPtr keys, companions;
    std::uint16_t n;
    std::uint16_t companion_size;
};

const PlacedArrays placed_arrays[] = {
    {"inside their segments", FarPtr::at(0x4000, 0x0000), FarPtr::at(0x5000, 0x0000), 3000, 2},
    {"running past the segment's end", FarPtr::at(0x4800, 0xF000), FarPtr::at(0x5800, 0xFF00), 3000, 4},
    {"an entry on offset FFFFh", FarPtr::at(0x4800, 0xFFFE), FarPtr::at(0x5800, 0xFFFF), 700, 2},
    {"keys longer than their segment", FarPtr::at(0x4000, 0x8000), FarPtr::at(0x6000, 0x0000), 20000, 2},
    {"both longer than their segments", FarPtr::at(0x4000, 0x8000), FarPtr::at(0x6000, 0x1003), 20000, 4},
    {"companions among the keys", FarPtr::at(0x4000, 0x0000), FarPtr::at(0x4000, 0x0102), 300, 2},
    {"one memory by two segments", FarPtr::at(0x4000, 0x0000), FarPtr::at(0x3FF0, 0x0180), 200, 4},
};

// The bytes of the two arrays as the host model of them: a slot an entry of memory.
struct MemoryModel {
    std::size_t key_slots, companion_slots;
};
MemoryModel slots_of(const PlacedArrays& a) {
    return MemoryModel{std::min<std::size_t>(a.n, 0x10000 / 4),
                       std::min<std::size_t>(a.n, 0x10000u / a.companion_size)};
}

bool share_memory(const PlacedArrays& a) {
    return std::string(a.name).find("among") != std::string::npos ||
           std::string(a.name).find("two segments") != std::string::npos;
}

TEST(SortByKeyInMemory, ArraysAnywhereSortAsTheSelectionSortDoes) {
    for (const PlacedArrays& a : placed_arrays) {
        BarePlatform bare;
        Platform& p = bare.platform();
        const MemoryModel slots = slots_of(a);
        const std::vector<std::int32_t> keys = random_keys(slots.key_slots, 50, a.n);
        for (std::size_t i = 0; i < slots.companion_slots; ++i) {
            const std::uint32_t companion = 0x50000u + static_cast<std::uint32_t>(i) * 7u;
            a.companion_size == 4 ? p.poke32(array_element(a.companions, static_cast<std::int16_t>(i), 4), companion)
                                  : p.poke16(array_element(a.companions, static_cast<std::int16_t>(i), 2),
                                             static_cast<std::uint16_t>(companion));
        }
        for (std::size_t i = 0; i < slots.key_slots; ++i) {
            p.poke32(array_element(a.keys, static_cast<std::int16_t>(i), 4), static_cast<std::uint32_t>(keys[i]));
        }
        const auto read = [&](Platform& from) {
            std::vector<std::uint32_t> bytes;
            for (std::size_t i = 0; i < slots.key_slots; ++i) {
                bytes.push_back(from.peek32(array_element(a.keys, static_cast<std::int16_t>(i), 4)));
            }
            for (std::size_t i = 0; i < slots.companion_slots; ++i) {
                bytes.push_back(a.companion_size == 4
                                    ? from.peek32(array_element(a.companions, static_cast<std::int16_t>(i), 4))
                                    : from.peek16(array_element(a.companions, static_cast<std::int16_t>(i), 2)));
            }
            return bytes;
        };
        std::vector<std::uint32_t> expected;
        if (share_memory(a)) {
            // The definition itself, on a copy of the same memory.
            BarePlatform copy;
            Platform& q = copy.platform();
            for (std::uint32_t at = 0x30000; at < 0x80000; ++at) {
                q.machine().memory().write8(pc98::LinearAddress(at),
                                            p.machine().memory().read8(pc98::LinearAddress(at)));
            }
            struct Peeked {
                Platform& p;
                FarPtr base;
                std::uint16_t size;
                std::int32_t key(std::int16_t i) const {
                    return static_cast<std::int32_t>(p.peek32(array_element(base, i, 4)));
                }
                void swap(std::int16_t i, std::int16_t j) {
                    const FarPtr x = array_element(base, i, size), y = array_element(base, j, size);
                    if (size == 4) {
                        const std::uint32_t t = p.peek32(x);
                        p.poke32(x, p.peek32(y));
                        p.poke32(y, t);
                    } else {
                        const std::uint16_t t = p.peek16(x);
                        p.poke16(x, p.peek16(y));
                        p.poke16(y, t);
                    }
                }
            };
            Peeked key_array{q, a.keys, 4};
            Peeked companion_array{q, a.companions, a.companion_size};
            selection_sort_by_key(static_cast<std::int16_t>(a.n - 1), key_array, companion_array);
            expected = read(q);
        } else {
            HostEntries model{keys,
                              {},
                              slots.key_slots < a.n ? slots.key_slots : 0,
                              slots.companion_slots < a.n ? slots.companion_slots : 0};
            for (std::size_t i = 0; i < slots.companion_slots; ++i) {
                const std::uint32_t companion = 0x50000u + static_cast<std::uint32_t>(i) * 7u;
                model.companions.push_back(a.companion_size == 4 ? companion : companion & 0xFFFF);
            }
            if (model.companion_period == 0 && model.period != 0) {
                model.companion_period = a.n;  // companions that fit their segment do not repeat
            }
            const HostEntries sorted = selection_sorted(model, a.n);
            expected.assign(sorted.keys.begin(), sorted.keys.end());
            expected.insert(expected.end(), sorted.companions.begin(), sorted.companions.end());
        }
        (a.companion_size == 4 ? sort_by_key_far : sort_by_key_short)(p, static_cast<std::int16_t>(a.n - 1), a.keys,
                                                                      a.companions);
        EXPECT_EQ(read(p), expected) << a.name;
    }
}

}  // namespace
}  // namespace lumo3d
