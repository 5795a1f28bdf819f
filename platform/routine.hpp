#pragma once
// The service's own routines that are reached by far address: the interrupt entry and the
// routines its two hooks can designate. The backend knows where each one lives.

#include <cstdint>

namespace lumo3d::platform {

enum class Routine : std::uint8_t {
    service_entry,
    draw_object,
    draw_object_outlines,
    fill_flat_polygon,
    draw_plane_polygon_outline,
};

inline constexpr std::uint8_t routine_count = 5;

}  // namespace lumo3d::platform
