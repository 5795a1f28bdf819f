#include "resident/service_state.hpp"

#include "display/span_masks.hpp"

namespace lumo3d {

void reset_service_state(ServiceState& state, FarPtr fill_flat_polygon, FarPtr draw_object) {
    state = ServiceState{};
    state.polygon_filler = fill_flat_polygon;
    state.object_drawer = draw_object;
    state.far_distance = 100000;
    state.reference_direction = Vector3{0, 0, 1024};
    state.plane.span_pattern = 0xFFFF;
    for (unsigned s = 0; s < 16; ++s) {
        state.plane.left_masks[s] = base_left_mask(s);
        state.plane.right_masks[s] = base_right_mask(s);
    }
}

}  // namespace lumo3d
