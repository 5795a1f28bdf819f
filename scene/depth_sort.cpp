#include "scene/depth_sort.hpp"

namespace lumo3d {

namespace {

// Entries of `Entry` bytes from the start of a span: entry i at offset i * Entry, in 16-bit
// offset arithmetic, as array_element addresses them.
template <std::uint16_t Entry>
class SpanArray {
public:
    SpanArray(Platform& p, FarPtr base, std::int16_t last)
        : m_span(p.span(base, static_cast<std::uint32_t>(static_cast<std::uint16_t>(last) + 1u) * Entry)) {}

    [[gnu::always_inline]] std::int32_t key(std::int16_t i) const { return static_cast<std::int32_t>(m_span.load32(at(i))); }
    [[gnu::always_inline]] void swap(std::int16_t i, std::int16_t j) {
        const std::uint16_t a = at(i), b = at(j);
        if constexpr (Entry == 4) {
            const std::uint32_t x = m_span.load32(a);
            m_span.store32(a, m_span.load32(b));
            m_span.store32(b, x);
        } else {
            const std::uint16_t x = m_span.load16(a);
            m_span.store16(a, m_span.load16(b));
            m_span.store16(b, x);
        }
    }

private:
    static std::uint16_t at(std::int16_t i) {
        return static_cast<std::uint16_t>(static_cast<std::uint16_t>(i) * Entry);
    }
    FarSpan m_span;
};

template <std::uint16_t CompanionEntry>
void sort_in_memory(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions) {
    if (last <= 0) {
        return;
    }
    SpanArray<4> key_array(p, keys, last);
    SpanArray<CompanionEntry> companion_array(p, companions, last);
    selection_sort_by_key(last, key_array, companion_array);
}

}  // namespace

void sort_by_key_far(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions) {
    sort_in_memory<4>(p, last, keys, companions);
}

void sort_by_key_short(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions) {
    sort_in_memory<2>(p, last, keys, companions);
}

}  // namespace lumo3d
