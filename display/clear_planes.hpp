#pragma once
// Function 15: rows 0..199 of all four planes of the drawing page become 0, through the
// graphic charger in tile-write mode with four zero tiles. Rows 200..399 (bytes 16000 to
// 31999 of each plane) are not touched. The charger is off afterwards.

#include "platform/platform.hpp"

namespace lumo3d {

void clear_planes(Platform& p);

}  // namespace lumo3d
