#include "display/tiles.hpp"

#include "display/dither_colour.hpp"
#include "display/dither_tiles.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

void build_complement_tiles(Platform& p) {
    PlaneDrawingState& plane = p.state().plane;
    for (std::uint16_t i = 0; i <= max_dither_level; ++i) {
        for (std::uint8_t r = 0; r < PlaneDrawingState::tile_rows; ++r) {
            plane.complement_tiles[max_dither_level - i][r] = static_cast<std::uint16_t>(dither_tiles[i][r] ^ 0xFFFFu);
        }
    }
}

std::uint16_t tile_row(const PlaneDrawingState& plane, std::uint16_t level, std::uint16_t complement_level,
                       std::uint8_t row) {
    return static_cast<std::uint16_t>(dither_tiles[level][row] | plane.complement_tiles[complement_level][row]);
}

void set_plane_tiles(PlaneDrawingState& plane, const std::uint16_t (&levels)[4],
                     const std::uint16_t (&complement_levels)[4]) {
    for (std::uint8_t p = 0; p < PlaneDrawingState::planes; ++p) {
        for (std::uint8_t r = 0; r < PlaneDrawingState::tile_rows; ++r) {
            plane.plane_tiles[p][r] = tile_row(plane, levels[p], complement_levels[p], r);
        }
    }
}

void set_plane_tiles_from_colour(Platform& p, FarPtr colour) {
    std::uint16_t levels[4];
    std::uint16_t complement_levels[4];
    for (std::uint8_t plane = 0; plane < 4; ++plane) {
        levels[plane] = read_dither_level(p, colour, plane);
        complement_levels[plane] = read_complement_level(p, colour, plane);
    }
    set_plane_tiles(p.state().plane, levels, complement_levels);
}

}  // namespace lumo3d
