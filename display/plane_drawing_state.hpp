#pragma once
// What the display-plane services keep between calls: the span pattern with the edge masks
// derived from it, the complement tiles built at graphics start, and the current tile of each
// plane. Tiles are four rows of one 16-bit word.

#include <cstddef>
#include <cstdint>

namespace lumo3d {

struct PlaneDrawingState {
    static constexpr std::uint8_t tile_levels = 17;
    static constexpr std::uint8_t tile_rows = 4;
    static constexpr std::uint8_t planes = 4;

    std::uint16_t span_pattern;
    std::uint16_t left_masks[16];
    std::uint16_t right_masks[16];
    std::uint16_t complement_tiles[tile_levels][tile_rows];
    std::uint16_t plane_tiles[planes][tile_rows];
};

static_assert(sizeof(PlaneDrawingState) == 2 + 32 + 32 + 136 + 32);
static_assert(offsetof(PlaneDrawingState, complement_tiles) == 66);
static_assert(offsetof(PlaneDrawingState, plane_tiles) == 202);

}  // namespace lumo3d
