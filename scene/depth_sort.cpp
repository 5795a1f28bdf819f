#include "scene/depth_sort.hpp"

#include "scene/record_array.hpp"

namespace lumo3d {

namespace {

// Entries of `Entry` bytes from the start of a span: entry i at offset i * Entry, in 16-bit
// offset arithmetic, as array_element addresses them.
using Wrap = FarSpan::Wrap;

std::uint32_t key_span_bytes(std::int16_t last, std::uint16_t entry) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(last) + 1u) * entry;
}

FarSpan entries(Platform& p, FarPtr base, std::int16_t last, std::uint16_t entry) {
    return p.span(base, key_span_bytes(last, entry));
}

// Arrays that wrap at the end of their segment, element by element through peek and poke
// (rare: one function for both companion sizes, kept small).
class WrappingArray {
public:
    WrappingArray(Platform& p, FarPtr base, std::uint16_t entry) : m_p(p), m_base(base), m_entry(entry) {}
    std::int32_t key(std::int16_t i) const { return static_cast<std::int32_t>(m_p.peek32(at(i))); }
    void swap(std::int16_t i, std::int16_t j) {
        if (m_entry == 4) {
            const std::uint32_t x = m_p.peek32(at(i));
            m_p.poke32(at(i), m_p.peek32(at(j)));
            m_p.poke32(at(j), x);
        } else {
            const std::uint16_t x = m_p.peek16(at(i));
            m_p.poke16(at(i), m_p.peek16(at(j)));
            m_p.poke16(at(j), x);
        }
    }

private:
    FarPtr at(std::int16_t i) const { return array_element(m_base, i, m_entry); }
    Platform& m_p;
    FarPtr m_base;
    std::uint16_t m_entry;
};

[[gnu::noinline]] void sort_wrapping(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions,
                                     std::uint16_t companion_entry) {
    WrappingArray key_array(p, keys, 4);
    WrappingArray companion_array(p, companions, companion_entry);
    selection_sort_by_key(last, key_array, companion_array);
}

// selection_sort_by_key over arrays inside their segments, walked by their offsets in the
// segment (spans from offset 0): the same comparisons and swaps, in few instructions a step
// on the 16-bit build.
// One function for both companion sizes: the size matters only to the swap after a pass.
[[gnu::noinline]] void sort_inside(std::int16_t last, FarSpan keys, std::uint32_t key_start, FarSpan companions,
                                   std::uint32_t companion_start, std::uint16_t companion_entry) {
    using W = Wrap;
    const std::uint32_t last_key = key_start + static_cast<std::uint32_t>(last) * 4u;
    std::uint32_t companion_i = companion_start;
    for (std::uint32_t i = key_start; i != last_key; i += 4) {
        std::uint32_t m = i;
        std::int32_t largest = static_cast<std::int32_t>(keys.load32<W::none>(i));
        for (std::uint32_t j = i + 4;; j += 4) {
            const auto k = static_cast<std::int32_t>(keys.load32<W::none>(j));
            if (k > largest) {
                m = j;
                largest = k;
            }
            if (j == last_key) {
                break;
            }
        }
        const std::uint32_t companion_m = companion_start + (m - key_start) / 4 * companion_entry;
        if (companion_entry == 4) {
            const std::uint32_t c = companions.load32<W::none>(companion_i);
            companions.store32<W::none>(companion_i, companions.load32<W::none>(companion_m));
            companions.store32<W::none>(companion_m, c);
        } else {
            const std::uint16_t c = companions.load16<W::none>(companion_i);
            companions.store16<W::none>(companion_i, companions.load16<W::none>(companion_m));
            companions.store16<W::none>(companion_m, c);
        }
        companion_i += companion_entry;
        const std::uint32_t key_i = keys.load32<W::none>(i);
        keys.store32<W::none>(i, keys.load32<W::none>(m));
        keys.store32<W::none>(m, key_i);
    }
}

// The same on the host, over host bytes: a pass finds the largest key, then the first entry
// that holds it, which is the m of a pass that takes a new m only for a strictly larger key.
template <std::uint16_t CompanionEntry>
void sort_host(std::int16_t last, std::uint8_t* keys, std::uint8_t* companions) {
    const auto key = [keys](std::uint32_t i) {
        std::int32_t k;
        __builtin_memcpy(&k, keys + 4 * i, 4);
        return k;
    };
    const auto swap_entries = [](std::uint8_t* base, std::uint32_t size, std::uint32_t i, std::uint32_t m) {
        std::uint8_t held[4];
        __builtin_memcpy(held, base + size * i, size);
        __builtin_memmove(base + size * i, base + size * m, size);
        __builtin_memcpy(base + size * m, held, size);
    };
    const auto n = static_cast<std::uint32_t>(last);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Four running maxima, so that the comparisons do not wait on one another.
        std::int32_t lane[4] = {key(i), key(i), key(i), key(i)};
        std::uint32_t j = i + 1;
        for (; j + 3 <= n; j += 4) {
            for (std::uint32_t l = 0; l < 4; ++l) {
                const std::int32_t k = key(j + l);
                lane[l] = k > lane[l] ? k : lane[l];
            }
        }
        for (; j <= n; ++j) {
            const std::int32_t k = key(j);
            lane[0] = k > lane[0] ? k : lane[0];
        }
        const std::int32_t low = lane[0] > lane[1] ? lane[0] : lane[1];
        const std::int32_t high = lane[2] > lane[3] ? lane[2] : lane[3];
        const std::int32_t largest = low > high ? low : high;
        std::uint32_t m = i;
        while (key(m) != largest) {
            ++m;
        }
        swap_entries(companions, CompanionEntry, i, m);
        swap_entries(keys, 4, i, m);
    }
}

// The host's spans give their host bytes; the 16-bit build's have none.
template <std::uint16_t CompanionEntry, class Span>
bool sorted_on_host(std::int16_t last, const Span& keys, const Span& companions) {
    if constexpr (requires { keys.host(); }) {
        sort_host<CompanionEntry>(last, keys.host(), companions.host());
        return true;
    }
    return false;
}

// Arrays that stay inside their segments (all but those that wrap at its end) are sorted
// without a check for a wrap on every access.
template <std::uint16_t CompanionEntry>
void sort_in_memory(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions) {
    if (last <= 0) {
        return;
    }
    const FarSpan key_span = entries(p, keys, last, 4);
    const FarSpan companion_span = entries(p, companions, last, CompanionEntry);
    if (key_span.inside() && companion_span.inside()) {
        // The same bytes, from the start of their segments.
        const FarSpan key_segment = p.span(FarPtr::at(keys.segment, 0), keys.offset + key_span_bytes(last, 4));
        const FarSpan companion_segment =
            p.span(FarPtr::at(companions.segment, 0), companions.offset + key_span_bytes(last, CompanionEntry));
        if (sorted_on_host<CompanionEntry>(last, key_span, companion_span)) {
            return;
        }
        sort_inside(last, key_segment, keys.offset, companion_segment, companions.offset, CompanionEntry);
    } else {
        sort_wrapping(p, last, keys, companions, CompanionEntry);
    }
}

}  // namespace

void sort_by_key_far(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions) {
    sort_in_memory<4>(p, last, keys, companions);
}

void sort_by_key_short(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions) {
    sort_in_memory<2>(p, last, keys, companions);
}

}  // namespace lumo3d
