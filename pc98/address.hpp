#pragma once
// Real-mode addresses. A far pointer is an offset word and a segment word; the linear
// address is segment * 16 + offset, cut to the 20 address lines of the machine (A20 off).
// Offset arithmetic wraps at 16 bits, so an array never leaves its segment.
// Freestanding: this header is shared by the host build and the 16-bit DOS build.

#include <compare>
#include <cstdint>

namespace lumo3d::pc98 {

struct LinearAddress {
    static constexpr std::uint32_t mask = 0xFFFFF;

    std::uint32_t value = 0;

    constexpr LinearAddress() = default;
    constexpr explicit LinearAddress(std::uint32_t v) : value(v & mask) {}

    constexpr LinearAddress operator+(std::uint32_t n) const { return LinearAddress(value + n); }
    constexpr bool operator==(const LinearAddress&) const = default;
    constexpr auto operator<=>(const LinearAddress&) const = default;
};

// Made with FarPtr::at(segment, offset), in the order SEG:OFF is written, so the two words
// cannot be swapped by accident; FarPtr{} is the null pointer 0000:0000.
struct FarPtr {
    std::uint16_t offset = 0;
    std::uint16_t segment = 0;

    constexpr FarPtr() = default;
    static constexpr FarPtr at(std::uint16_t segment_word, std::uint16_t offset_word) {
        return FarPtr(offset_word, segment_word);
    }

    // The 32-bit value as it is stored in memory: offset in the low word.
    static constexpr FarPtr from_u32(std::uint32_t v) {
        return FarPtr::at(static_cast<std::uint16_t>(v >> 16), static_cast<std::uint16_t>(v & 0xFFFF));
    }
    static constexpr FarPtr none() { return from_u32(0xFFFFFFFFu); }

    constexpr std::uint32_t as_u32() const { return static_cast<std::uint32_t>(segment) << 16 | offset; }
    constexpr bool is_null() const { return as_u32() == 0; }
    // FFFF:FFFF, the value the scene records use for "no pointer".
    constexpr bool is_none() const { return as_u32() == 0xFFFFFFFFu; }

    constexpr LinearAddress linear() const { return LinearAddress(static_cast<std::uint32_t>(segment) * 16u + offset); }

    // Offset arithmetic within the segment, wrapping at 64 KB.
    constexpr FarPtr operator+(std::uint32_t n) const {
        return FarPtr::at(segment, static_cast<std::uint16_t>(offset + n));
    }
    constexpr FarPtr& operator+=(std::uint32_t n) { return *this = *this + n; }

    constexpr bool operator==(const FarPtr&) const = default;

private:
    constexpr FarPtr(std::uint16_t offset_word, std::uint16_t segment_word)
        : offset(offset_word), segment(segment_word) {}
};

}  // namespace lumo3d::pc98
