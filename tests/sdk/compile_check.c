/* Every call of sdk/lumo3d.h once, so that the compiler checks each of them (their inline
   assembly among them) as C89 and as C++ for 16-bit DOS. Compiled, not run. */
#include "lumo3d.h"

void lumo3d_compile_check(lumo3d_far a, lumo3d_far b, lumo3d_far c) {
    static const lumo3d_u16 tiles[4] = {1, 2, 3, 4};
    Vector3 v;
    lumo3d_render_scene(a);
    lumo3d_rotate_vector_euler(a, b, 1, 2, 3);
    lumo3d_rotate_long_vector_euler(a, b, 1, 2, 3);
    lumo3d_transform_vector(a, b, c);
    lumo3d_transform_long_vector(a, b, c);
    lumo3d_rotate_vector_about_axis(a, b, c, 4);
    lumo3d_set_polygon_filler(LUMO3D_FILLER_FLAT);
    lumo3d_set_reference_direction(a);
    lumo3d_set_depth_limits(1, 100000L);
    lumo3d_set_drawing_mode(0);
    lumo3d_make_direction(a, 1, 2, 3);
    lumo3d_make_rotation_matrix(a, 1, 2, 3);
    lumo3d_set_environment(a);
    lumo3d_start_graphics();
    lumo3d_clear_planes();
    lumo3d_set_draw_page(1);
    lumo3d_set_display_page(0);
    lumo3d_set_palette_entry(1, 2, 3, 4);
    lumo3d_set_clip_window(-10, -10, 10, 10);
    lumo3d_stop_graphics();
    lumo3d_plot_plane_point(1, 2);
    lumo3d_fill_flat_polygon(a, b);
    lumo3d_invert_matrix(a, b);
    lumo3d_normalize_vector(a, b);
    lumo3d_draw_plane_line_tiled(0, 0, 10, 10, tiles);
    lumo3d_orthonormalize_matrix(a, b, 0);
    lumo3d_set_projection(256, 512);
    lumo3d_set_outline_list(a);
    lumo3d_transform_scene_camera(a);
    lumo3d_transform_from_node(a);
    lumo3d_transform_scene_two_stage(a);
    lumo3d_set_span_pattern(0xAAAA);
    lumo3d_draw_model(a);
    lumo3d_draw_node(a);
    lumo3d_fill_plane_rectangle(0, 0, 10, 10, 0);
    lumo3d_fill_plane_gradient(a, b);
    lumo3d_rotate_vector_pair_about_axis(a, b, c, 5);
    lumo3d_transfer_frame();
    lumo3d_clear_frame();
    lumo3d_fill_textured_polygon(a, b, c);
    lumo3d_far_copy(a, b, 6);
    lumo3d_far_read(&v, a, sizeof v);
    lumo3d_far_write(b, &v, sizeof v);
    if (lumo3d_find_resident() == 0) {
        lumo3d_normalize_vector(lumo3d_far_of(&v), lumo3d_far_of(&v));
    }
}
