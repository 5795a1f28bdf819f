#pragma once
// Making a texture visible: four consecutive logical pages of the client's expanded-memory
// handle go into physical pages 0 to 3 of the page frame, through the expanded-memory manager
// (interrupt 67h, function 44h). A mapping the manager refuses is reported on standard output
// with its status and is not retried; the caller draws on with whatever the frame shows.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

inline constexpr std::uint8_t ems_vector = 0x67;
inline constexpr std::uint8_t ems_map_handle_page = 0x44;
inline constexpr std::uint8_t texture_physical_pages = 4;

void map_ems_page(Platform& p, std::uint8_t physical_page, std::uint16_t logical_page, std::uint16_t handle);

// Logical pages first_page .. first_page + 3 (16-bit sums) into physical pages 0 .. 3; a failed
// page does not stop the others.
void map_texture_pages(Platform& p, std::uint16_t first_page, std::uint16_t handle);

}  // namespace lumo3d
