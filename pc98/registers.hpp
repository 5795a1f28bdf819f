#pragma once
// The 16-bit register file of the processor, as software interrupts see it.
// Freestanding: shared by the host build and the 16-bit DOS build.

#include <cstdint>

namespace lumo3d::pc98 {

namespace flag {
inline constexpr std::uint16_t carry = 0x0001;
inline constexpr std::uint16_t zero = 0x0040;
inline constexpr std::uint16_t trap = 0x0100;
inline constexpr std::uint16_t interrupt = 0x0200;
inline constexpr std::uint16_t direction = 0x0400;
// Bit 1 always reads as 1 on the 8086 family.
inline constexpr std::uint16_t reserved_one = 0x0002;
}  // namespace flag

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, bp = 0, sp = 0;
    std::uint16_t ds = 0, es = 0, ss = 0, cs = 0, fs = 0, gs = 0;
    std::uint16_t ip = 0;
    std::uint16_t flags = flag::reserved_one | flag::interrupt;

    constexpr std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    constexpr std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
    constexpr std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
    constexpr std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
    constexpr std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
    constexpr std::uint8_t cl() const { return static_cast<std::uint8_t>(cx); }
    constexpr std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
    constexpr std::uint8_t dl() const { return static_cast<std::uint8_t>(dx); }

    constexpr void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | v << 8); }
    constexpr void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
    constexpr void set_bh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | v << 8); }

    constexpr bool carry() const { return (flags & flag::carry) != 0; }
    constexpr void set_carry(bool on) {
        flags = static_cast<std::uint16_t>(on ? (flags | flag::carry) : (flags & ~flag::carry));
    }
    constexpr bool interrupts_enabled() const { return (flags & flag::interrupt) != 0; }

    constexpr bool operator==(const Registers&) const = default;
};

}  // namespace lumo3d::pc98
