#include "resident/set_environment.hpp"

#include "resident/service_environment.hpp"

#include "resident/service_state.hpp"
#include "scene/hooks.hpp"

namespace lumo3d {

void set_environment(Platform& p, FarPtr environment) {
    namespace field = service_environment;
    ServiceState& s = p.state();
    s.view_vertex_buffer = p.peek_far(environment + field::view_vertex_buffer);
    s.polygon_point_buffer = p.peek_far(environment + field::polygon_point_buffer);
    s.polygon_normal_buffer = p.peek_far(environment + field::polygon_normal_buffer);
    s.sine_table = p.peek_far(environment + field::sine_table);
    s.cosine_table = p.peek_far(environment + field::cosine_table);
    s.node_key_buffer = p.peek_far(environment + field::node_key_buffer);
    s.node_list_buffer = p.peek_far(environment + field::node_list_buffer);
    s.polygon_key_buffer = p.peek_far(environment + field::polygon_key_buffer);
    s.polygon_index_buffer = p.peek_far(environment + field::polygon_index_buffer);
    s.frame_buffer = p.peek_far(environment + field::frame_buffer);
    s.texture_window = p.peek_far(environment + field::texture_window);
    s.texture_handle = static_cast<std::int16_t>(p.peek16(environment + field::texture_handle));
    set_polygon_filler(p, 0);
    set_drawing_mode(p, 0);
}

}  // namespace lumo3d
