#pragma once
// The tiles the display-plane services colour with (Plane drawing state of the ServiceState):
// the complement tiles, built at graphics start, and plane_tiles, the current tile of each
// plane, four rows of a 16-bit word whose low byte the charger takes:
//   complement[16 - i][r] = dither[i][r] XOR FFFFh
//   tile of plane p, row r = dither[level[p]][r] OR complement[complement_level[p]][r]
// Levels are limited to 16 (DitherColour, display/dither_colour.hpp).

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

struct PlaneDrawingState;

void build_complement_tiles(Platform& p);

// One row of the tile of a dither level and a complement level, both at most 16.
std::uint16_t tile_row(const PlaneDrawingState& plane, std::uint16_t level, std::uint16_t complement_level,
                       std::uint8_t row);

// plane_tiles from the four pairs of levels of planes 0..3.
void set_plane_tiles(PlaneDrawingState& plane, const std::uint16_t (&levels)[4],
                     const std::uint16_t (&complement_levels)[4]);

// plane_tiles from a DitherColour in client memory.
void set_plane_tiles_from_colour(Platform& p, FarPtr colour);

}  // namespace lumo3d
