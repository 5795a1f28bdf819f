#pragma once
// The flat filler's service-wide edge tables: for each frame row, the x at which the last
// edge running down the screen and the last edge running up it cross that row, and the rows
// the current polygon spans. 400 entries each, of which the filler writes rows 0..199.

#include <cstddef>
#include <cstdint>

namespace lumo3d {

struct EdgeTables {
    static constexpr std::uint16_t rows = 400;
    std::int16_t edge_x_down[rows];
    std::int16_t edge_x_up[rows];
    std::int16_t span_top_row;
    std::int16_t span_bottom_row;
};

static_assert(sizeof(EdgeTables) == 1604);
static_assert(offsetof(EdgeTables, edge_x_up) == 800);
static_assert(offsetof(EdgeTables, span_top_row) == 1600);

}  // namespace lumo3d
