#pragma once
// How the service addresses an array of records in client memory: element i of an array of
// `entry_size`-byte entries at `base` is base + i * entry_size, in 16-bit offset arithmetic,
// so an array never leaves its 64 KB segment.

#include <cstdint>

#include "pc98/address.hpp"

namespace lumo3d {

constexpr pc98::FarPtr array_element(pc98::FarPtr base, std::int16_t index, std::uint16_t entry_size) {
    return base + static_cast<std::uint32_t>(static_cast<std::uint16_t>(index)) * entry_size;
}

}  // namespace lumo3d
