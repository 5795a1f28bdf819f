#include "raster/frame_transfer.hpp"

#include "display/display_ports.hpp"
#include "platform/assembly_routine.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

namespace {

constexpr std::uint16_t transferred_plane_bytes = 16000;
constexpr std::uint16_t group_pairs = frame_bytes / 16;

// Four frame bytes b0..b3 (b0 in the low byte of `bytes`) as the plane byte of plane p:
// bit 7 - 2i is bit p of b_i (its left dot) and bit 6 - 2i bit p + 4 (its right dot).
constexpr std::uint8_t plane_byte(std::uint32_t bytes, unsigned plane) {
    std::uint8_t result = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const std::uint32_t b = bytes >> (8 * i);
        result = static_cast<std::uint8_t>(result | ((b >> plane) & 1u) << (7 - 2 * i) |
                                           ((b >> (plane + 4)) & 1u) << (6 - 2 * i));
    }
    return result;
}

// Exchanges the bits of `a` at positions whose bit k is set with those of `b` whose bit k is
// clear (`shift` = 2^k, `clear` = the positions with bit k clear) ...
[[gnu::always_inline]] constexpr void exchange_straight(std::uint32_t& a, std::uint32_t& b, unsigned shift,
                                                        std::uint32_t clear) {
    const std::uint32_t t = ((a >> shift) ^ b) & clear;
    b ^= t;
    a ^= t << shift;
}
// ... or the bits of `a` whose bit k is clear with those of `b` whose bit k is set (`set` =
// the positions with bit k set).
[[gnu::always_inline]] constexpr void exchange_crossed(std::uint32_t& a, std::uint32_t& b, unsigned shift,
                                                       std::uint32_t set) {
    const std::uint32_t t = ((a << shift) ^ b) & set;
    b ^= t;
    a ^= t >> shift;
}

// Two groups of eight frame bytes (f[0] holds bytes 0..3, f[1] bytes 4..7, f[2] and f[3] the
// next group's) as the four planes' patterns, plane p in p[p]: the first group's 16 bits low,
// the second's high. Each frame bit's place, read as 7 index bits (group, word, byte i within
// the word, dot, plane bit 1, plane bit 0), is turned into its place in the planes (plane bit
// 1, plane bit 0, group, word, then 7 - (2i + dot)) by loading the words in a fitting order and
// five exchanges of an index bit of the register with one within the registers: shifts and
// masks only, 35 operations a group.
struct PlanePatterns {
    std::uint32_t p[4];
};
[[gnu::always_inline]] constexpr PlanePatterns plane_patterns(const std::uint32_t (&f)[4]) {
    std::uint32_t r0 = f[1], r1 = f[3], r2 = f[0], r3 = f[2];
    exchange_straight(r0, r1, 16, 0x0000FFFFu);
    exchange_straight(r2, r3, 16, 0x0000FFFFu);
    exchange_crossed(r0, r2, 8, 0xFF00FF00u);
    exchange_crossed(r1, r3, 8, 0xFF00FF00u);
    exchange_crossed(r0, r1, 4, 0xF0F0F0F0u);
    exchange_crossed(r2, r3, 4, 0xF0F0F0F0u);
    exchange_straight(r0, r2, 2, 0x33333333u);
    exchange_straight(r1, r3, 2, 0x33333333u);
    exchange_straight(r0, r1, 1, 0x55555555u);
    exchange_straight(r2, r3, 1, 0x55555555u);
    return PlanePatterns{{r0, r1, r2, r3}};
}

// The patterns are the plane bytes of the two groups.
constexpr bool patterns_are_plane_bytes(const std::uint32_t (&f)[4]) {
    const PlanePatterns patterns = plane_patterns(f);
    for (unsigned plane = 0; plane < 4; ++plane) {
        const std::uint32_t expected = static_cast<std::uint32_t>(plane_byte(f[0], plane)) |
                                       static_cast<std::uint32_t>(plane_byte(f[1], plane)) << 8 |
                                       static_cast<std::uint32_t>(plane_byte(f[2], plane)) << 16 |
                                       static_cast<std::uint32_t>(plane_byte(f[3], plane)) << 24;
        if (patterns.p[plane] != expected) {
            return false;
        }
    }
    return true;
}

static_assert(plane_byte(0x00000021u, 0) == 0x80);  // colour 1 on dot 0: bit 7 of plane 0
static_assert(plane_byte(0x00000021u, 1) == 0x40);  // colour 2 on dot 1: bit 6 of plane 1
static_assert(plane_byte(0xF0000000u, 3) == 0x01);  // colour 15 on dot 7
static_assert(plane_byte(0xF0000000u, 0) == 0x01 && plane_byte(0x0F000000u, 2) == 0x02);
static_assert(patterns_are_plane_bytes({0x00000021u, 0xF0000000u, 0x0F000000u, 0x12345678u}));
static_assert(patterns_are_plane_bytes({0x9ABCDEF0u, 0x0FEDCBA9u, 0x80000001u, 0x7FFFFFFEu}));
static_assert(patterns_are_plane_bytes({0xFFFFFFFFu, 0x00000000u, 0x55AA55AAu, 0x3C3CC3C3u}));

struct PlaneSpans {
    FarSpan plane0, plane1, plane2, plane3;
};

// The 16-bit build's loop over the chunks (raster/dos/frame_transfer.asm), the same exchanges
// in assembly.
extern "C" LUMO3D_ASSEMBLY_ROUTINE void lumo3d_transfer_planes(FarPtr frame);

template <FarSpan::Wrap W>
[[gnu::always_inline]] inline void load_pair(const FarSpan& frame, std::uint16_t at, std::uint32_t (&words)[4]) {
    for (unsigned k = 0; k < 4; ++k) {
        words[k] = frame.load32<W>(static_cast<std::uint16_t>(at + 4 * k));
    }
}

}  // namespace

void clear_frame(Platform& p) {
    const FarPtr frame = p.state().frame_buffer;
    if (frame.is_null()) {
        return;
    }
    p.fill(frame, frame_bytes, 0);
}

void transfer_frame(Platform& p) {
    const FarPtr frame_start = p.state().frame_buffer;
    if (frame_start.is_null()) {
        return;
    }
    if constexpr (Platform::kernels_in_assembly) {
        lumo3d_transfer_planes(frame_start);
        return;
    }
    const FarSpan frame = p.span(frame_start, frame_bytes);
    PlaneSpans planes{p.span(FarPtr::at(plane_segment::plane0, 0), transferred_plane_bytes),
                      p.span(FarPtr::at(plane_segment::plane1, 0), transferred_plane_bytes),
                      p.span(FarPtr::at(plane_segment::plane2, 0), transferred_plane_bytes),
                      p.span(FarPtr::at(plane_segment::plane3, 0), transferred_plane_bytes)};
    // A frame buffer that wraps at its segment's end (rare) is read with a check on each
    // access. The bytes 0..15999 of a plane lie inside its segment: its stores need none.
    const bool frame_inside = frame.inside();
    constexpr FarSpan::Wrap inside = FarSpan::Wrap::none;
    for (std::uint16_t pair = 0; pair < group_pairs; ++pair) {
        const auto at = static_cast<std::uint16_t>(16 * pair);
        std::uint32_t words[4];
        if (frame_inside) {
            load_pair<inside>(frame, at, words);
        } else {
            load_pair<FarSpan::Wrap::checked>(frame, at, words);
        }
        const PlanePatterns patterns = plane_patterns(words);
        const auto out = static_cast<std::uint16_t>(4 * pair);
        planes.plane0.store32<inside>(out, patterns.p[0]);
        planes.plane1.store32<inside>(out, patterns.p[1]);
        planes.plane2.store32<inside>(out, patterns.p[2]);
        planes.plane3.store32<inside>(out, patterns.p[3]);
    }
}

}  // namespace lumo3d
