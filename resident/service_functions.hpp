#pragma once
// The function numbers of interrupt 7Ah (AX on entry), each under the name of the operation
// it calls: the one home of the numbers, for the function table, the client and the tests.
// The numbers not named here have no operation.

#include <cstdint>

namespace lumo3d {

enum class ServiceFunction : std::uint16_t {
    render_scene = 0,
    rotate_vector_euler = 2,
    rotate_long_vector_euler = 3,
    transform_vector = 4,
    transform_long_vector = 5,
    rotate_vector_about_axis = 6,
    set_polygon_filler = 7,
    set_reference_direction = 8,
    set_depth_limits = 9,
    set_drawing_mode = 10,
    make_direction = 11,
    make_rotation_matrix = 12,
    set_environment = 13,
    start_graphics = 14,
    clear_planes = 15,
    set_draw_page = 16,
    set_display_page = 17,
    set_palette_entry = 18,
    set_clip_window = 19,
    stop_graphics = 20,
    plot_plane_point = 21,
    fill_flat_polygon = 22,
    invert_matrix = 30,
    normalize_vector = 32,
    draw_plane_line_tiled = 33,
    orthonormalize_matrix = 34,
    set_projection = 35,
    set_outline_list = 36,
    transform_scene_camera = 50,
    transform_from_node = 51,
    transform_scene_two_stage = 52,
    set_span_pattern = 60,
    draw_model = 70,
    draw_node = 71,
    fill_plane_rectangle = 72,
    fill_plane_gradient = 73,
    rotate_vector_pair_about_axis = 74,
    transfer_frame = 100,
    clear_frame = 101,
    fill_textured_polygon = 102,
};

// The highest number the table has an entry for; a higher one returns at once.
inline constexpr std::uint16_t last_service_function = 102;

constexpr std::uint16_t function_number(ServiceFunction function) {
    return static_cast<std::uint16_t>(function);
}

}  // namespace lumo3d
