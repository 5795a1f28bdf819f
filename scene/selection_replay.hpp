#pragma once
// Two ways to the selection sort's own result (depth_sort.hpp) in far fewer steps than its
// n²/2 comparisons. Both make exactly its swaps, in its order: for each i from 0 to L - 1 the
// swap of i with m, the first position in i..L that holds the largest key there. What they
// change is only how m is found.
//
//   replay_grouped     From the keys alone. In the pass that places the keys equal to some v
//                      (positions c to c + g - 1, c the count of larger keys), m runs through the
//                      places that v's entries hold when the pass begins, in ascending order:
//                      a pass takes the first v ahead of it and puts the entry it finds in i
//                      where that v was, so v's places only go. An entry of v still where it
//                      started is there if it started at c or later; one that started before c
//                      has been moved on by the passes it sat in front of, from place j to
//                      m(j), until it came to rest at c or later. So: the positions in order of
//                      their keys (a radix sort), then each group of equal keys in turn: its
//                      places, found by following m from where each entry started (each path
//                      shortened as it is walked), sorted, are the m of its passes, whose swaps
//                      are then made. O(n log n); needs 2n + 256 words of scratch.
//   replay_tournament  A tournament over blocks of B positions: each leaf the first largest key
//                      of its block, each node the first largest of its two children. A pass
//                      looks through the rest of its own block and compares the first largest
//                      there with the root, which the blocks beyond hold; after the swap the
//                      blocks whose keys it changed are looked through again. Keys are read as
//                      they stand in memory, so an array whose entries repeat every
//                      `alias_period` positions (one longer than its 64 KB segment) is sorted
//                      as the selection sort sorts it. O(n (B + log n)) with B chosen to fit the
//                      scratch.
//
// Entries: `std::int32_t key(std::uint16_t i)` and `void swap(std::uint16_t i, std::uint16_t m)`
// (the companions, then the keys, as the selection sort swaps them), for positions 0 .. n - 1,
// n at most 32768.

#include <cstdint>

namespace lumo3d::selection_replay {

inline constexpr std::uint16_t max_entries = 32768;

// Scratch words replay_grouped needs for n entries.
constexpr std::uint32_t grouped_scratch_words(std::uint32_t n) {
    return 2 * n + 256;
}

namespace detail {

inline constexpr std::uint16_t group_start = 0x8000;
inline constexpr std::uint16_t no_position = 0xFFFF;

// Byte `digit` of the key in an order where larger keys come first: the key with its sign bit
// set and every other bit turned over compares as an unsigned number the other way round.
constexpr std::uint8_t descending_digit(std::int32_t key, unsigned digit) {
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(key) ^ 0x7FFFFFFFu) >> (8 * digit));
}
static_assert(descending_digit(-1, 3) > descending_digit(0, 3) && descending_digit(0, 0) > descending_digit(1, 0));
static_assert(descending_digit(2147483647, 3) == 0 && descending_digit(-2147483647 - 1, 3) == 255);

// Ascending, in place: insertion for a few, heapsort for more.
inline void sort_ascending(std::uint16_t* v, std::uint16_t n) {
    if (n <= 16) {
        for (std::uint16_t i = 1; i < n; ++i) {
            const std::uint16_t x = v[i];
            std::uint16_t j = i;
            for (; j > 0 && v[j - 1] > x; --j) {
                v[j] = v[j - 1];
            }
            v[j] = x;
        }
        return;
    }
    const auto sift_down = [v](std::uint32_t root, std::uint32_t end) {
        const std::uint16_t x = v[root];
        for (std::uint32_t child = 2 * root + 1; child < end; child = 2 * root + 1) {
            if (child + 1 < end && v[child + 1] > v[child]) {
                ++child;
            }
            if (v[child] <= x) {
                break;
            }
            v[root] = v[child];
            root = child;
        }
        v[root] = x;
    };
    for (std::uint32_t i = n / 2; i-- > 0;) {
        sift_down(i, n);
    }
    for (std::uint32_t end = n; end-- > 1;) {
        const std::uint16_t top = v[0];
        v[0] = v[end];
        v[end] = top;
        sift_down(0, end);
    }
}

// Where the entry that started at `p` (< c) rests when the pass at c begins: m(p), m(m(p)), ...
// up to the first place at c or later. Places before c hold their m (or a later place on the
// same path), and each place on the walk is set to the end, so later walks are short.
inline std::uint16_t rest_place(std::uint16_t* m, std::uint16_t p, std::uint16_t c) {
    std::uint16_t end = p;
    while (end < c) {
        end = m[end];
    }
    while (p < c) {
        const std::uint16_t next = m[p];
        m[p] = end;
        p = next;
    }
    return end;
}

}  // namespace detail

// `scratch` holds grouped_scratch_words(n) words; n is 2 .. max_entries.
template <class Entries>
void replay_grouped(Entries& entries, std::uint16_t n, std::uint16_t* scratch) {
    using namespace detail;
    std::uint16_t* order = scratch;
    std::uint16_t* spare = scratch + n;
    std::uint16_t* counts = scratch + 2 * n;

    // The positions by key, largest first, one stable pass a byte, least significant first; a
    // byte every key shares orders nothing and is skipped.
    for (std::uint16_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    for (unsigned digit = 0; digit < 4; ++digit) {
        for (std::uint16_t d = 0; d < 256; ++d) {
            counts[d] = 0;
        }
        for (std::uint16_t i = 0; i < n; ++i) {
            ++counts[descending_digit(entries.key(i), digit)];
        }
        if (counts[descending_digit(entries.key(std::uint16_t{0}), digit)] == n) {
            continue;  // every key has this byte
        }
        std::uint16_t start = 0;
        for (std::uint16_t d = 0; d < 256; ++d) {
            const std::uint16_t count = counts[d];
            counts[d] = start;
            start = static_cast<std::uint16_t>(start + count);
        }
        for (std::uint16_t i = 0; i < n; ++i) {
            const std::uint16_t position = order[i];
            spare[counts[descending_digit(entries.key(position), digit)]++] = position;
        }
        std::uint16_t* const sorted = spare;
        spare = order;
        order = sorted;
    }

    // Where each group of equal keys begins.
    std::int32_t previous = entries.key(order[0]);
    order[0] |= group_start;
    for (std::uint16_t t = 1; t < n; ++t) {
        const std::int32_t key = entries.key(order[t]);
        if (key != previous) {
            order[t] |= group_start;
            previous = key;
        }
    }

    // Each group's passes: their m, then their swaps. The last position makes no pass.
    for (std::uint16_t c = 0; c < n;) {
        std::uint16_t end = static_cast<std::uint16_t>(c + 1);
        while (end < n && (order[end] & group_start) == 0) {
            ++end;
        }
        for (std::uint16_t t = c; t < end; ++t) {
            const auto start = static_cast<std::uint16_t>(order[t] & ~group_start);
            order[t] = start < c ? rest_place(order, start, c) : start;
        }
        sort_ascending(order + c, static_cast<std::uint16_t>(end - c));
        for (std::uint16_t t = c; t < end && t < n - 1; ++t) {
            if (order[t] != t) {
                entries.swap(t, order[t]);
            }
        }
        c = end;
    }
}

// `tree` holds 2 * leaves words, `leaves` a power of two; n is 2 .. max_entries. `alias_period`
// is 0, or the distance between positions whose keys are one entry in memory.
template <class Entries>
void replay_tournament(Entries& entries, std::uint16_t n, std::uint16_t* tree, std::uint16_t leaves,
                       std::uint16_t alias_period) {
    using namespace detail;
    std::uint32_t block = 1;
    while ((n + block - 1) / block > leaves) {
        block *= 2;
    }
    const auto blocks = static_cast<std::uint16_t>((n + block - 1) / block);
    std::uint32_t width = 1;
    while (width < blocks) {
        width *= 2;
    }

    // The first largest key of positions from..to - 1.
    const auto first_largest = [&entries](std::uint32_t from, std::uint32_t to) {
        auto best = static_cast<std::uint16_t>(from);
        std::int32_t largest = entries.key(best);
        for (std::uint32_t j = from + 1; j < to; ++j) {
            const std::int32_t k = entries.key(static_cast<std::uint16_t>(j));
            if (k > largest) {
                best = static_cast<std::uint16_t>(j);
                largest = k;
            }
        }
        return best;
    };
    // The left child holds the lower positions, so it wins a tie.
    const auto winner = [&entries](std::uint16_t left, std::uint16_t right) {
        if (right == no_position) {
            return left;
        }
        if (left == no_position || entries.key(right) > entries.key(left)) {
            return right;
        }
        return left;
    };
    const auto block_end = [&](std::uint32_t b) { return b + 1 == blocks ? std::uint32_t{n} : (b + 1) * block; };
    const auto set_leaf = [&](std::uint32_t b, std::uint16_t value) {
        std::uint32_t k = width + b;
        tree[k] = value;
        for (k /= 2; k >= 1; k /= 2) {
            tree[k] = winner(tree[2 * k], tree[2 * k + 1]);
        }
    };

    for (std::uint32_t b = 0; b < width; ++b) {
        tree[width + b] = b < blocks ? first_largest(b * block, block_end(b)) : no_position;
    }
    for (std::uint32_t k = width - 1; k >= 1; --k) {
        tree[k] = winner(tree[2 * k], tree[2 * k + 1]);
    }

    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        const std::uint32_t own = i / block;
        if (i % block == 0) {
            set_leaf(own, no_position);  // the rest of its block is looked through by each pass
        }
        auto m = first_largest(i, block_end(own));
        const std::uint16_t beyond = tree[1];
        if (beyond != no_position && entries.key(beyond) > entries.key(m)) {
            m = beyond;
        }
        if (m == i) {
            continue;
        }
        entries.swap(static_cast<std::uint16_t>(i), m);
        // The blocks beyond this one whose keys the swap changed: m's, and those of the
        // positions that share an entry with i or m.
        const auto refresh = [&](std::uint32_t position) {
            if (position < n && position / block > own) {
                set_leaf(position / block, first_largest(position / block * block, block_end(position / block)));
            }
        };
        refresh(m);
        if (alias_period != 0) {
            const auto refresh_aliases = [&](std::uint32_t position) {
                refresh(position + alias_period);
                if (position >= alias_period) {
                    refresh(position - alias_period);
                }
            };
            refresh_aliases(i);
            refresh_aliases(m);
        }
    }
}

}  // namespace lumo3d::selection_replay
