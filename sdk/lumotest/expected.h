/* The results LUMOTEST knows: the count of values, then the values; the checksums are
   FNV-1a over the frame buffer or the four planes. Where a frame test differs on a machine
   that is not a PC-9801 (no graphics start, so an empty clip window), its result there is
   the second array. */
static const lumo3d_s32 normalize_vector_result[] = {3, 614, 819, 0};
static const lumo3d_s32 transform_vector_result[] = {3, 100, -150, 250};
static const lumo3d_s32 transform_long_vector_result[] = {3, 100000L, -150000L, 250000L};
static const lumo3d_s32 invert_matrix_result[] = {9, 1024, -512, 128, 0, 1024, -256, 0, 0, 1024};
static const lumo3d_s32 orthonormalize_matrix_result[] = {9, 1019, 101, 0, -101, 1019, 0, 0, 0, 1024};
static const lumo3d_s32 rotate_vector_euler_result[] = {3, 699, -45, -78};
static const lumo3d_s32 rotate_long_vector_euler_result[] = {3, 243232L, -199436L, 632854L};
static const lumo3d_s32 rotate_vector_about_axis_result[] = {3, 512, -887, 0};
static const lumo3d_s32 rotate_vector_pair_about_axis_result[] = {6, 0, 0, 1024, 0, 1024, 0};
static const lumo3d_s32 make_direction_result[] = {3, 0, 724, 724};
static const lumo3d_s32 make_rotation_matrix_result[] = {9, 443, -512, 768, 887, 0, -512, 256, 887, 443};
static const lumo3d_s32 transform_scene_camera_result[] = {8, 30, 0, 700, 1030, -500, 700, 0, 1024};
static const lumo3d_s32 transform_from_node_result[] = {8, 30, 0, 700, 0, 0, 0, 1024, 0};
static const lumo3d_s32 transform_scene_two_stage_result[] = {11, 25, -15, 700, 641, -949, 700, 0, 1024, 0, 0, 0};
static const lumo3d_s32 render_scene_outlines_result[] = {21,  1, 0, 3,  -25, -36, -25, 36, 47, 36, 47,
                                                          -36, 1, 2, 10, 0,   -25, 36,  47, 36, 0,  0};
static const lumo3d_s32 draw_node_outlines_result[] = {21,  1, 0, 3,  -25, -36, -25, 36, 47, 36, 47,
                                                       -36, 1, 2, 10, 0,   -25, 36,  47, 36, 0,  0};
static const lumo3d_s32 start_graphics_result[] = {2, 128, 1604726213L};
static const lumo3d_s32 clear_frame_result[] = {1, 952198597L};
static const lumo3d_s32 fill_flat_polygon_result[] = {1, 410507185L};
static const lumo3d_s32 fill_flat_polygon_other[] = {1, 952198597L};
static const lumo3d_s32 render_scene_frame_result[] = {1, 1456254498L};
static const lumo3d_s32 render_scene_frame_other[] = {1, 952198597L};
static const lumo3d_s32 fill_textured_polygon_result[] = {1, 527419589L};
static const lumo3d_s32 fill_plane_rectangle_result[] = {1, 1804110709L};
static const lumo3d_s32 draw_plane_lines_result[] = {1, 1823954175L};
static const lumo3d_s32 transfer_frame_result[] = {1, -1802864179L};
static const lumo3d_s32 stop_graphics_result[] = {1, 0};
