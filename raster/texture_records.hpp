#pragma once
// The records a textured polygon brings along.
//
// TextureDescriptor (6 bytes):
//   +0  int16  row_length_minus_one   texels in one texture row, minus one
//   +2  int16  not read
//   +4  int16  first_page             expanded-memory logical page of the texture's first 16 KB
//
// TexCoordList: the u and v bytes of each vertex of a ScreenPolygon.
//   +0       3 bytes  not used
//   +3 + 2k  uint8    u of vertex k
//   +4 + 2k  uint8    v of vertex k

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

namespace texture_descriptor {
inline constexpr std::uint16_t row_length_minus_one = 0;
inline constexpr std::uint16_t first_page = 4;
inline constexpr std::uint16_t size = 6;
}  // namespace texture_descriptor

namespace tex_coord_list {
inline constexpr std::uint16_t first_pair = 3;
inline constexpr std::uint16_t pair_size = 2;

constexpr std::uint16_t size(std::uint16_t vertices) {
    return static_cast<std::uint16_t>(first_pair + pair_size * vertices);
}
inline FarPtr u_of(FarPtr list, std::int16_t k) {
    return list + static_cast<std::uint32_t>(first_pair + pair_size * k);
}
inline FarPtr v_of(FarPtr list, std::int16_t k) {
    return u_of(list, k) + 1;
}
}  // namespace tex_coord_list

}  // namespace lumo3d
