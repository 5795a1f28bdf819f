#include "raster/frame_transfer.hpp"

#include "display/display_ports.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

namespace {

constexpr std::uint16_t transferred_plane_bytes = 16000;
constexpr std::uint16_t groups = frame_bytes / 8;

// Four frame bytes b0..b3 (b0 in the low byte of `bytes`) as the plane byte of plane p:
// bit 7 - 2i is bit p of b_i (its left dot) and bit 6 - 2i bit p + 4 (its right dot).
constexpr std::uint8_t plane_byte(std::uint32_t bytes, unsigned plane) {
    // Byte-reversed, b3 comes first: then each byte's two dots, left dot above right dot,
    // are pairs of bits that only need to be packed together.
    const std::uint32_t reversed =
        (bytes >> 24) | ((bytes >> 8) & 0x0000FF00u) | ((bytes << 8) & 0x00FF0000u) | (bytes << 24);
    std::uint32_t pairs = (((reversed >> plane) & 0x01010101u) << 1) | ((reversed >> (plane + 4)) & 0x01010101u);
    pairs = (pairs | (pairs >> 6)) & 0x000F000Fu;
    return static_cast<std::uint8_t>(pairs | (pairs >> 12));
}

static_assert(plane_byte(0x00000021u, 0) == 0x80);  // colour 1 on dot 0: bit 7 of plane 0
static_assert(plane_byte(0x00000021u, 1) == 0x40);  // colour 2 on dot 1: bit 6 of plane 1
static_assert(plane_byte(0xF0000000u, 3) == 0x01);  // colour 15 on dot 7
static_assert(plane_byte(0xF0000000u, 0) == 0x01 && plane_byte(0x0F000000u, 2) == 0x02);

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
    const FarSpan frame = p.span(frame_start, frame_bytes);
    FarSpan planes[4] = {
        p.span(FarPtr::at(plane_segment::plane0, 0), transferred_plane_bytes),
        p.span(FarPtr::at(plane_segment::plane1, 0), transferred_plane_bytes),
        p.span(FarPtr::at(plane_segment::plane2, 0), transferred_plane_bytes),
        p.span(FarPtr::at(plane_segment::plane3, 0), transferred_plane_bytes),
    };
    for (std::uint16_t g = 0; g < groups; ++g) {
        const std::uint32_t first = frame.load32(static_cast<std::uint16_t>(8 * g));
        const std::uint32_t second = frame.load32(static_cast<std::uint16_t>(8 * g + 4));
        for (unsigned plane = 0; plane < 4; ++plane) {
            planes[plane].store16(
                static_cast<std::uint16_t>(2 * g),
                static_cast<std::uint16_t>(plane_byte(first, plane) | plane_byte(second, plane) << 8));
        }
    }
}

}  // namespace lumo3d
