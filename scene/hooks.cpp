#include "scene/hooks.hpp"

#include "resident/service_state.hpp"

namespace lumo3d {

void set_polygon_filler(Platform& p, std::uint32_t selector) {
    ServiceState& s = p.state();
    if (selector == 0) {
        s.polygon_filler = p.routine_address(platform::Routine::fill_flat_polygon);
    } else if (selector == 1) {
        s.polygon_filler = p.routine_address(platform::Routine::draw_plane_polygon_outline);
    } else {
        s.polygon_filler = FarPtr::from_u32(selector);
    }
}

void set_drawing_mode(Platform& p, std::int16_t mode) {
    ServiceState& s = p.state();
    s.drawing_mode = mode;
    // Modes 1 to 4 as one unsigned comparison: mode - 1, taken unsigned, is at most 3.
    const bool outlines = static_cast<std::uint16_t>(mode - 1) <= 3;
    s.object_drawer =
        p.routine_address(outlines ? platform::Routine::draw_object_outlines : platform::Routine::draw_object);
}

}  // namespace lumo3d
