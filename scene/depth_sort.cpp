#include "scene/depth_sort.hpp"

namespace lumo3d {

namespace {

// Entries of `Entry` bytes from the start of a span: entry i at offset i * Entry, in 16-bit
// offset arithmetic, as array_element addresses them.
using Wrap = FarSpan::Wrap;

template <Wrap W, std::uint16_t Entry>
class SpanArray {
public:
    explicit SpanArray(FarSpan span) : m_span(span) {}

    [[gnu::always_inline]] std::int32_t key(std::int16_t i) const {
        return static_cast<std::int32_t>(m_span.template load32<W>(at(i)));
    }
    [[gnu::always_inline]] void swap(std::int16_t i, std::int16_t j) {
        const std::uint16_t a = at(i), b = at(j);
        if constexpr (Entry == 4) {
            const std::uint32_t x = m_span.template load32<W>(a);
            m_span.template store32<W>(a, m_span.template load32<W>(b));
            m_span.template store32<W>(b, x);
        } else {
            const std::uint16_t x = m_span.template load16<W>(a);
            m_span.template store16<W>(a, m_span.template load16<W>(b));
            m_span.template store16<W>(b, x);
        }
    }

private:
    static std::uint16_t at(std::int16_t i) {
        return static_cast<std::uint16_t>(static_cast<std::uint16_t>(i) * Entry);
    }
    FarSpan m_span;
};

FarSpan entries(Platform& p, FarPtr base, std::int16_t last, std::uint16_t entry) {
    return p.span(base, static_cast<std::uint32_t>(static_cast<std::uint16_t>(last) + 1u) * entry);
}

template <Wrap W, std::uint16_t CompanionEntry>
void sort_spans(std::int16_t last, FarSpan keys, FarSpan companions) {
    SpanArray<W, 4> key_array(keys);
    SpanArray<W, CompanionEntry> companion_array(companions);
    selection_sort_by_key(last, key_array, companion_array);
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
        sort_spans<Wrap::none, CompanionEntry>(last, key_span, companion_span);
    } else {
        sort_spans<Wrap::checked, CompanionEntry>(last, key_span, companion_span);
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
