#pragma once
// OutlineList, where the alternate object drawer records the outlines of the last object it
// handled, in client memory:
//   0         last_entry  int16, index of the last OutlineEntry; -1 = empty
//   2 + 24e   entry e
// OutlineEntry, 24 bytes:
//   0         polygon_number  int16, the polygon's index in its model
//   2         last_point      int16, the outline's point count - 1, at least 2
//   4 + 4j    x of point j    int16 screen x, origin at the screen centre, right positive
//   6 + 4j    y of point j    int16 screen y, up positive
// An entry has room for five points.

#include <cstdint>

#include "platform/platform.hpp"
#include "scene/record_array.hpp"

namespace lumo3d {

namespace outline_list_field {
inline constexpr std::uint16_t last_entry = 0;
inline constexpr std::uint16_t entries = 2;
}  // namespace outline_list_field

namespace outline_entry_field {
inline constexpr std::uint16_t polygon_number = 0;
inline constexpr std::uint16_t last_point = 2;
inline constexpr std::uint16_t points = 4;
}  // namespace outline_entry_field

struct OutlineEntry {
    static constexpr std::uint16_t size = 24;
    static constexpr std::int16_t point_capacity = 5;
    static constexpr std::uint16_t point_size = 4;
};

inline FarPtr outline_entry(FarPtr list, std::int16_t e) {
    return array_element(list + outline_list_field::entries, e, OutlineEntry::size);
}

}  // namespace lumo3d
