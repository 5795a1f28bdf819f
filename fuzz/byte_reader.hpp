#pragma once
// The fuzzer's input read as a stream of choices: numbers little-endian from the front, zero
// once the input is used up, so that every input, however short, decodes to something.

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumo3d::fuzz {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool empty() const { return m_at >= m_bytes.size(); }
    std::uint8_t u8() { return empty() ? 0 : m_bytes[m_at++]; }
    // Each read in a statement of its own: the operands of | are not sequenced, and an input
    // must decode alike from every compiler's build.
    std::uint16_t u16() {
        const std::uint8_t low = u8();
        const std::uint8_t high = u8();
        return static_cast<std::uint16_t>(low | high << 8);
    }
    std::uint32_t u32() {
        const std::uint16_t low = u16();
        const std::uint16_t high = u16();
        return static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(high) << 16;
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    // A number below `count` (count > 0).
    std::uint32_t below(std::uint32_t count) { return u8() % count; }
    bool flag() { return (u8() & 1) != 0; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

}  // namespace lumo3d::fuzz
