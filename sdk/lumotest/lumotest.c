/* LUMOTEST: a self-test of the installed LUMO3D service for a real machine. It runs a table of
   service calls whose results it knows and prints a line for each, then "N passed, N failed".
   The exit code is 0 when everything passed, 1 when something failed, 2 when LUMO3D is not
   resident.

   On a machine that is not a PC-9801 (dos.h tells how it is recognised) the functions that
   drive the display hardware are skipped: their ports and BIOS mean other things there. There
   the clip window stays empty (only graphics start gives it the screen's bounds), so the flat
   filler draws nothing into the frame buffer; the frame tests know both results. Tests that
   need expanded memory or room for a 64000-byte frame buffer are skipped without them, each
   with a line that says why. */
#include "dos.h"
#include "lumo3d.h"

enum { frame_bytes = 64000u, frame_paragraphs = frame_bytes / 16u, vertex_capacity = 16, polygon_capacity = 16 };
enum { plane_bytes = 32000u };

/* The 0 to 90 degree quarter of the sine table, 1.0 = 1024: round(1024 sin a). */
static const lumo3d_s16 quarter_sine[91] = {
    0,   18,  36,   54,   71,   89,   107,  125,  143,  160,  178,  195,  213,  230,  248, 265, 282, 299, 316,
    333, 350, 367,  384,  400,  416,  433,  449,  465,  481,  496,  512,  527,  543,  558, 573, 587, 602, 616,
    630, 644, 658,  672,  685,  698,  711,  724,  737,  749,  761,  773,  784,  796,  807, 818, 828, 839, 849,
    859, 868, 878,  887,  896,  904,  912,  920,  928,  935,  943,  949,  956,  962,  968, 974, 979, 984, 989,
    994, 998, 1002, 1005, 1008, 1011, 1014, 1016, 1018, 1020, 1022, 1023, 1023, 1024, 1024};

static lumo3d_s16 sine_table[360], cosine_table[360];
static LongVector3 view_vertices[vertex_capacity], polygon_points[polygon_capacity];
static Vector3 polygon_normals[polygon_capacity];
static lumo3d_s32 node_keys[8], polygon_keys[polygon_capacity];
static lumo3d_far node_list[8];
static lumo3d_s16 polygon_indexes[polygon_capacity];
static ServiceEnvironment environment;

static int on_pc98, with_ems;
static lumo3d_u16 frame_segment, ems_handle, ems_frame;

/* The scene: a node with a square facing the viewer and a textured triangle, and a child. */
static Vector3 square_vertices[5] = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}, {0, 0, 0}};
static Polygon square_polygons[2];
static Model square;
static TextureDescriptor texture = {255, 0, 0};
static struct {
    SceneNode node;
    FarPointer children[1];
} root;
static struct { SceneNode node; } child;
static struct {
    Scene scene;
    FarPointer roots[1];
} scene;
static struct {
    OutlineList list;
    OutlineEntry entries[4];
} outlines;

static void make_sine_tables(void) {
    unsigned a;
    for (a = 0; a < 360; ++a) {
        const unsigned s = a % 180u;
        const lumo3d_s16 v = quarter_sine[s <= 90 ? s : 180 - s];
        sine_table[a] = a < 180 ? v : (lumo3d_s16)-v;
    }
    for (a = 0; a < 360; ++a) {
        cosine_table[a] = sine_table[(a + 90) % 360u];
    }
}

static void set_identity(Matrix3* m) {
    unsigned i;
    for (i = 0; i < 9; ++i) {
        m->m[i] = (lumo3d_s16)(i % 4 == 0 ? LUMO3D_ONE : 0);
    }
}

static void make_scene(void) {
    Polygon* p = &square_polygons[0];
    square.radius = 200;
    square.depth_sort = 1;
    square.last_vertex = 4;
    square.last_polygon = 1;
    square.vertices = lumo3d_far_of(square_vertices);
    square.polygons = lumo3d_far_of(square_polygons);
    p->colour = 5;
    p->last_vertex = 3;
    p->vertex_numbers[0] = 0;
    p->vertex_numbers[1] = 3;
    p->vertex_numbers[2] = 2;
    p->vertex_numbers[3] = 1;
    p->normal.z = LUMO3D_ONE; /* kept: the normal points away from the eye */
    p = &square_polygons[1];
    p->colour = 9;
    p->flags = LUMO3D_POLYGON_TEXTURED;
    p->last_vertex = 2;
    p->vertex_numbers[0] = 4;
    p->vertex_numbers[1] = 3;
    p->vertex_numbers[2] = 2;
    p->texture = lumo3d_far_of(&texture);
    p->texcoords[1].v = 255;
    p->texcoords[2].u = 255;
    p->texcoords[2].v = 255;
    p->reference_point.z = -10;
    p->normal.z = LUMO3D_ONE; /* kept: the normal points away from the eye */

    root.node.reserved = 0;
    root.node.local_position.x = 30;
    root.node.local_position.z = 600;
    set_identity(&root.node.local_rotation);
    root.node.draw_gate = LUMO3D_NONE;
    root.node.depth_sort = 1;
    root.node.last_model = 0;
    root.node.models[0] = lumo3d_far_of(&square);
    root.node.models[1] = root.node.models[2] = LUMO3D_NONE;
    root.node.last_child = 0;
    root.children[0].at = lumo3d_far_of(&child);
    child.node.local_position.x = 1000;
    child.node.local_position.y = -500;
    lumo3d_make_rotation_matrix(lumo3d_far_of(&child.node.local_rotation), 0, 90, 0);
    child.node.draw_gate = LUMO3D_NONE;
    child.node.last_model = -1;
    child.node.last_child = -1;

    scene.scene.camera_position.z = -100;
    set_identity(&scene.scene.view_rotation);
    lumo3d_make_rotation_matrix(lumo3d_far_of(&scene.scene.world_rotation), 0, 0, 30);
    scene.scene.last_root = 0;
    scene.roots[0].at = lumo3d_far_of(&root);
}

/* FNV-1a over far memory. */
static lumo3d_u32 checksum(lumo3d_far at, lumo3d_u16 count, lumo3d_u32 hash) {
    unsigned char chunk[256];
    while (count != 0) {
        const lumo3d_u16 n = count < sizeof chunk ? count : (lumo3d_u16)sizeof chunk;
        lumo3d_u16 i;
        lumo3d_far_read(chunk, at, n);
        for (i = 0; i < n; ++i) {
            hash = (hash ^ chunk[i]) * 16777619u;
        }
        at += n;
        count = (lumo3d_u16)(count - n);
    }
    return hash;
}

static const lumo3d_u32 fnv_basis = 2166136261u;

static lumo3d_u32 frame_checksum(void) {
    return checksum(LUMO3D_FAR(frame_segment, 0), frame_bytes, fnv_basis);
}

static lumo3d_u32 planes_checksum(void) {
    static const lumo3d_u16 planes[4] = {0xA800, 0xB000, 0xB800, 0xE000};
    lumo3d_u32 hash = fnv_basis;
    unsigned p;
    for (p = 0; p < 4; ++p) {
        hash = checksum(LUMO3D_FAR(planes[p], 0), plane_bytes, hash);
    }
    return hash;
}

static void fill_frame(lumo3d_u8 value) {
    unsigned char chunk[250];
    unsigned i;
    for (i = 0; i < sizeof chunk; ++i) {
        chunk[i] = value;
    }
    for (i = 0; i < frame_bytes / sizeof chunk; ++i) {
        lumo3d_far_write(LUMO3D_FAR(frame_segment, i * sizeof chunk), chunk, sizeof chunk);
    }
}

static void put_vector(lumo3d_s32* got, const Vector3* v) {
    got[0] = v->x;
    got[1] = v->y;
    got[2] = v->z;
}

static void put_long_vector(lumo3d_s32* got, const LongVector3* v) {
    got[0] = v->x;
    got[1] = v->y;
    got[2] = v->z;
}

static void put_matrix(lumo3d_s32* got, const Matrix3* m) {
    unsigned i;
    for (i = 0; i < 9; ++i) {
        got[i] = m->m[i];
    }
}

/* The tests: each leaves its results in `got` and returns how many. */

static unsigned normalize_vector(lumo3d_s32* got) {
    Vector3 v = {3, 4, 0}, out = {0, 0, 0};
    lumo3d_normalize_vector(lumo3d_far_of(&v), lumo3d_far_of(&out));
    put_vector(got, &out);
    return 3;
}

static const Matrix3 shear = {{1024, 512, 0, 0, 1024, 256, 0, 0, 1024}};

static unsigned transform_vector(lumo3d_s32* got) {
    Vector3 v = {100, -200, 300}, out = {0, 0, 0};
    lumo3d_transform_vector(lumo3d_far_of(&v), lumo3d_far_of(&out), lumo3d_far_of(&shear));
    put_vector(got, &out);
    return 3;
}

static unsigned transform_long_vector(lumo3d_s32* got) {
    LongVector3 v = {100000L, -200000L, 300000L}, out = {0, 0, 0};
    lumo3d_transform_long_vector(lumo3d_far_of(&v), lumo3d_far_of(&out), lumo3d_far_of(&shear));
    put_long_vector(got, &out);
    return 3;
}

static unsigned invert_matrix(lumo3d_s32* got) {
    Matrix3 out = {{0}};
    lumo3d_invert_matrix(lumo3d_far_of(&shear), lumo3d_far_of(&out));
    put_matrix(got, &out);
    return 9;
}

static unsigned orthonormalize_matrix(lumo3d_s32* got) {
    Matrix3 m = {{1000, 100, 0, 0, 1000, 0, 0, 0, 1024}}, out = {{0}};
    lumo3d_orthonormalize_matrix(lumo3d_far_of(&m), lumo3d_far_of(&out), 0);
    put_matrix(got, &out);
    return 9;
}

static unsigned rotate_vector_euler(lumo3d_s32* got) {
    Vector3 v = {300, 400, 500}, out = {0, 0, 0};
    lumo3d_rotate_vector_euler(lumo3d_far_of(&v), lumo3d_far_of(&out), 30, -45, 400);
    put_vector(got, &out);
    return 3;
}

static unsigned rotate_long_vector_euler(lumo3d_s32* got) {
    LongVector3 v = {300000L, -400000L, 500000L}, out = {0, 0, 0};
    lumo3d_rotate_long_vector_euler(lumo3d_far_of(&v), lumo3d_far_of(&out), 10, 20, -30);
    put_long_vector(got, &out);
    return 3;
}

static unsigned rotate_vector_about_axis(lumo3d_s32* got) {
    Vector3 v = {1024, 0, 0}, axis = {0, 0, 1024}, out = {0, 0, 0};
    lumo3d_rotate_vector_about_axis(lumo3d_far_of(&v), lumo3d_far_of(&out), lumo3d_far_of(&axis), 60);
    put_vector(got, &out);
    return 3;
}

static unsigned rotate_vector_pair_about_axis(lumo3d_s32* got) {
    Vector3 first = {1024, 0, 0}, second = {0, 1024, 0}, axis = {0, 1024, 0};
    lumo3d_rotate_vector_pair_about_axis(lumo3d_far_of(&first), lumo3d_far_of(&second), lumo3d_far_of(&axis), 90);
    put_vector(got, &first);
    put_vector(got + 3, &second);
    return 6;
}

static unsigned make_direction(lumo3d_s32* got) {
    Vector3 out = {0, 0, 0};
    lumo3d_make_direction(lumo3d_far_of(&out), 45, 0, 0);
    put_vector(got, &out);
    return 3;
}

static unsigned make_rotation_matrix(lumo3d_s32* got) {
    Matrix3 out = {{0}};
    lumo3d_make_rotation_matrix(lumo3d_far_of(&out), 30, 60, 90);
    put_matrix(got, &out);
    return 9;
}

static unsigned node_results(lumo3d_s32* got) {
    put_long_vector(got, &root.node.view_position);
    put_long_vector(got + 3, &child.node.view_position);
    got[6] = child.node.view_rotation.m[0];
    got[7] = child.node.view_rotation.m[2];
    return 8;
}

static unsigned transform_scene_camera(lumo3d_s32* got) {
    lumo3d_transform_scene_camera(lumo3d_far_of(&scene));
    return node_results(got);
}

static unsigned transform_from_node(lumo3d_s32* got) {
    lumo3d_transform_from_node(lumo3d_far_of(&child));
    return node_results(got);
}

static unsigned transform_scene_two_stage(lumo3d_s32* got) {
    lumo3d_transform_scene_two_stage(lumo3d_far_of(&scene));
    put_long_vector(got + node_results(got), &root.node.view_centre_offset);
    return 11;
}

/* Drawing mode 1: the outlines of the square and the triangle after projection. */
static unsigned outline_results(lumo3d_s32* got) {
    unsigned n = 1, e, j;
    got[0] = outlines.list.last_entry;
    for (e = 0; (lumo3d_s16)e <= outlines.list.last_entry && e < 2; ++e) {
        got[n++] = outlines.entries[e].polygon_number;
        got[n++] = outlines.entries[e].last_point;
        for (j = 0; j < 4; ++j) {
            got[n++] = outlines.entries[e].points[j].x;
            got[n++] = outlines.entries[e].points[j].y;
        }
    }
    return n;
}

static void outline_mode(void) {
    outlines.list.last_entry = 99;
    lumo3d_set_drawing_mode(1);
    lumo3d_set_outline_list(lumo3d_far_of(&outlines));
}

static unsigned render_scene_outlines(lumo3d_s32* got) {
    lumo3d_transform_scene_camera(lumo3d_far_of(&scene));
    outline_mode();
    lumo3d_render_scene(lumo3d_far_of(&scene));
    lumo3d_set_drawing_mode(0);
    return outline_results(got);
}

static unsigned draw_node_outlines(lumo3d_s32* got) {
    outline_mode();
    lumo3d_draw_node(lumo3d_far_of(&root));
    lumo3d_set_drawing_mode(0);
    return outline_results(got);
}

/* The square's model alone, placed by the node drawn last (the root). */
static unsigned draw_model_outlines(lumo3d_s32* got) {
    outline_mode();
    lumo3d_draw_model(lumo3d_far_of(&square));
    lumo3d_set_drawing_mode(0);
    return outline_results(got);
}

static unsigned clear_frame(lumo3d_s32* got) {
    fill_frame(0xA5);
    lumo3d_clear_frame();
    got[0] = (lumo3d_s32)frame_checksum();
    return 1;
}

static unsigned fill_flat_polygon(lumo3d_s32* got) {
    static const lumo3d_u8 colour = 0x3C;
    struct {
        ScreenPolygon polygon;
        ScreenPoint points[3];
    } triangle = {{{0, 0, 0, 0}, 3}, {{-320, 199}, {100, 50}, {-50, -150}}};
    fill_frame(0);
    lumo3d_fill_flat_polygon(lumo3d_far_of(&triangle), lumo3d_far_of(&colour));
    got[0] = (lumo3d_s32)frame_checksum();
    return 1;
}

/* The square alone: the triangle's texture is another test's, where expanded memory exists. */
static unsigned render_scene_frame(lumo3d_s32* got) {
    fill_frame(0);
    square.last_polygon = 0;
    lumo3d_transform_scene_camera(lumo3d_far_of(&scene));
    lumo3d_render_scene(lumo3d_far_of(&scene));
    square.last_polygon = 1;
    got[0] = (lumo3d_s32)frame_checksum();
    return 1;
}

static unsigned fill_textured_polygon(lumo3d_s32* got) {
    static const TextureDescriptor descriptor = {255, 0, 0};
    struct {
        ScreenPolygon polygon;
        ScreenPoint points[4];
    } quad = {{{0, 0, 0, 0}, 4}, {{-320, 199}, {0, 199}, {0, 0}, {-320, 0}}};
    struct {
        TexCoordList list;
        TexCoord pairs[4];
    } coords = {{{0, 0, 0}}, {{0, 0}, {255, 0}, {255, 255}, {0, 255}}};
    fill_frame(0);
    lumo3d_fill_textured_polygon(lumo3d_far_of(&descriptor), lumo3d_far_of(&quad), lumo3d_far_of(&coords));
    got[0] = (lumo3d_s32)frame_checksum();
    return 1;
}

/* The display functions (PC-9801 only). */

static lumo3d_u8 graphics_flag(void) {
    lumo3d_u8 flags;
    lumo3d_far_read(&flags, LUMO3D_FAR(0, 0x054C), 1);
    return (lumo3d_u8)(flags & 0x80u);
}

static unsigned start_graphics(lumo3d_s32* got) {
    lumo3d_start_graphics();
    lumo3d_set_span_pattern(0xFFFF); /* the installed pattern, whatever ran before */
    lumo3d_set_draw_page(0);
    lumo3d_set_display_page(0);
    lumo3d_clear_planes();
    got[0] = graphics_flag();
    got[1] = (lumo3d_s32)planes_checksum();
    return 2;
}

static unsigned fill_plane_rectangle(lumo3d_s32* got) {
    static const DitherColour colour = {{16, 8, 0, 4}, {0, 0, 16, 0}};
    lumo3d_fill_plane_rectangle(-200, -100, 150, 120, lumo3d_far_of(&colour));
    got[0] = (lumo3d_s32)planes_checksum();
    return 1;
}

static unsigned draw_plane_lines(lumo3d_s32* got) {
    static const lumo3d_u16 tiles[4] = {0xFFFF, 0xAAAA, 0, 0x0F0F};
    lumo3d_draw_plane_line_tiled(-300, -180, 280, 170, tiles);
    lumo3d_plot_plane_point(10, 10);
    got[0] = (lumo3d_s32)planes_checksum();
    return 1;
}

static unsigned transfer_frame(lumo3d_s32* got) {
    unsigned char chunk[250];
    unsigned i, j;
    for (i = 0; i < frame_bytes / sizeof chunk; ++i) {
        for (j = 0; j < sizeof chunk; ++j) {
            chunk[j] = (unsigned char)(i + j);
        }
        lumo3d_far_write(LUMO3D_FAR(frame_segment, i * sizeof chunk), chunk, sizeof chunk);
    }
    lumo3d_clear_planes();
    lumo3d_transfer_frame();
    got[0] = (lumo3d_s32)planes_checksum();
    return 1;
}

static unsigned stop_graphics(lumo3d_s32* got) {
    lumo3d_stop_graphics();
    got[0] = graphics_flag();
    return 1;
}

/* What a test needs beyond the service: any of these. */
enum Needs { anywhere = 0, display = 1, expanded_memory = 2, frame = 4 };

typedef struct Test {
    const char* name;
    unsigned (*run)(lumo3d_s32* got);
    unsigned needs;
    const lumo3d_s32* expected;       /* on a PC-9801 */
    const lumo3d_s32* expected_other; /* elsewhere, where it differs (0: the same) */
} Test;

#include "expected.h"

static const Test tests[] = {
    {"normalize_vector", normalize_vector, anywhere, normalize_vector_result, 0},
    {"transform_vector", transform_vector, anywhere, transform_vector_result, 0},
    {"transform_long_vector", transform_long_vector, anywhere, transform_long_vector_result, 0},
    {"invert_matrix", invert_matrix, anywhere, invert_matrix_result, 0},
    {"orthonormalize_matrix", orthonormalize_matrix, anywhere, orthonormalize_matrix_result, 0},
    {"rotate_vector_euler", rotate_vector_euler, anywhere, rotate_vector_euler_result, 0},
    {"rotate_long_vector_euler", rotate_long_vector_euler, anywhere, rotate_long_vector_euler_result, 0},
    {"rotate_vector_about_axis", rotate_vector_about_axis, anywhere, rotate_vector_about_axis_result, 0},
    {"rotate_vector_pair_about_axis", rotate_vector_pair_about_axis, anywhere, rotate_vector_pair_about_axis_result, 0},
    {"make_direction", make_direction, anywhere, make_direction_result, 0},
    {"make_rotation_matrix", make_rotation_matrix, anywhere, make_rotation_matrix_result, 0},
    {"transform_scene_camera", transform_scene_camera, anywhere, transform_scene_camera_result, 0},
    {"transform_from_node", transform_from_node, anywhere, transform_from_node_result, 0},
    {"transform_scene_two_stage", transform_scene_two_stage, anywhere, transform_scene_two_stage_result, 0},
    {"render_scene_outlines", render_scene_outlines, anywhere, render_scene_outlines_result, 0},
    {"draw_node_outlines", draw_node_outlines, anywhere, draw_node_outlines_result, 0},
    {"draw_model_outlines", draw_model_outlines, anywhere, draw_node_outlines_result, 0},
    {"start_graphics", start_graphics, display, start_graphics_result, 0},
    {"clear_frame", clear_frame, frame, clear_frame_result, 0},
    {"fill_flat_polygon", fill_flat_polygon, frame, fill_flat_polygon_result, fill_flat_polygon_other},
    {"render_scene_frame", render_scene_frame, frame, render_scene_frame_result, render_scene_frame_other},
    {"fill_textured_polygon", fill_textured_polygon, expanded_memory | frame, fill_textured_polygon_result, 0},
    {"fill_plane_rectangle", fill_plane_rectangle, display, fill_plane_rectangle_result, 0},
    {"draw_plane_lines", draw_plane_lines, display, draw_plane_lines_result, 0},
    {"transfer_frame", transfer_frame, display | frame, transfer_frame_result, 0},
    {"stop_graphics", stop_graphics, display, stop_graphics_result, 0},
};

static void put_values(const lumo3d_s32* values, unsigned count) {
    unsigned i;
    for (i = 0; i < count; ++i) {
        put_text(" ");
        put_number(values[i]);
    }
}

static int skip(const Test* test, const char* why) {
    put_text("skip ");
    put_text(test->name);
    put_text(": ");
    put_text(why);
    put_text("\r\n");
    return -1;
}

/* Runs one test; 1 passed, 0 failed, -1 skipped. */
static int run_test(const Test* test) {
    lumo3d_s32 got[64];
    const lumo3d_s32* expected = !on_pc98 && test->expected_other != 0 ? test->expected_other : test->expected;
    unsigned count, i;
    int same = 1;
    if ((test->needs & display) != 0 && !on_pc98) {
        return skip(test, "not a PC-9801");
    }
    if ((test->needs & expanded_memory) != 0 && !with_ems) {
        return skip(test, "no expanded memory");
    }
    if ((test->needs & frame) != 0 && frame_segment == 0) {
        return skip(test, "no room for a frame buffer");
    }
    count = test->run(got);
    same = (lumo3d_s32)count == expected[0];
    for (i = 0; same && i < count; ++i) {
        same = got[i] == expected[i + 1];
    }
    put_text(same ? "pass " : "FAIL ");
    put_text(test->name);
    put_text(":");
    put_values(got, count);
    if (!same) {
        put_text(", expected");
        put_values(expected + 1, (unsigned)expected[0]);
    }
    put_text("\r\n");
    return same;
}

/* Four 16 KB pages of expanded memory holding a 256 x 256 texture: texel (c, r) is
   (c / 16 + r / 16) & 15. */
static int set_up_texture(void) {
    unsigned char row[256];
    lumo3d_u16 page, r, c;
    if (ems_page_frame(&ems_frame) != 0 || ems_allocate(4, &ems_handle) != 0) {
        return 0;
    }
    for (page = 0; page < 4; ++page) {
        if (ems_map((lumo3d_u8)page, page, ems_handle) != 0) {
            ems_free(ems_handle);
            return 0;
        }
    }
    for (r = 0; r < 256; ++r) {
        for (c = 0; c < 256; ++c) {
            row[c] = (unsigned char)((c / 16u + r / 16u) & 15u);
        }
        lumo3d_far_write(LUMO3D_FAR(ems_frame, r * 256u), row, sizeof row);
    }
    return 1;
}

int main(void) {
    unsigned i;
    int passed = 0, failed = 0;
    put_text("LUMOTEST: a self-test of the LUMO3D service\r\n");
    if (lumo3d_find_resident() == 0) {
        put_text("LUMO3D is not resident: install it first (LUMO3D)\r\n");
        return 2;
    }
    on_pc98 = is_pc98();
    put_text(on_pc98 ? "machine: PC-9801\r\n" : "machine: not a PC-9801, display functions skipped\r\n");
    frame_segment = dos_allocate(frame_paragraphs);
    if (frame_segment == 0) {
        put_text("conventional memory: no room for a frame buffer of 64000 bytes\r\n");
    }
    with_ems = ems_present() && set_up_texture();
    put_text(with_ems ? "expanded memory: 4 pages\r\n" : "expanded memory: none\r\n");

    make_sine_tables();
    environment.view_vertex_buffer = lumo3d_far_of(view_vertices);
    environment.polygon_point_buffer = lumo3d_far_of(polygon_points);
    environment.polygon_normal_buffer = lumo3d_far_of(polygon_normals);
    environment.sine_table = lumo3d_far_of(sine_table);
    environment.cosine_table = lumo3d_far_of(cosine_table);
    environment.node_key_buffer = lumo3d_far_of(node_keys);
    environment.node_list_buffer = lumo3d_far_of(node_list);
    environment.polygon_key_buffer = lumo3d_far_of(polygon_keys);
    environment.polygon_index_buffer = lumo3d_far_of(polygon_indexes);
    environment.frame_buffer = LUMO3D_FAR(frame_segment, 0);
    environment.texture_window = LUMO3D_FAR(with_ems ? ems_frame : 0, 0);
    environment.texture_handle = (lumo3d_s16)ems_handle;
    lumo3d_set_environment(lumo3d_far_of(&environment));
    lumo3d_set_projection(256, 0);
    lumo3d_set_depth_limits(1, 100000L);
    lumo3d_set_clip_window(0, 0, 639, 399);
    make_scene();

    for (i = 0; i < sizeof tests / sizeof tests[0]; ++i) {
        const int result = run_test(&tests[i]);
        passed += result == 1;
        failed += result == 0;
    }
    if (with_ems) {
        ems_free(ems_handle);
    }
    if (frame_segment != 0) {
        dos_free(frame_segment);
    }
    put_number(passed);
    put_text(" passed, ");
    put_number(failed);
    put_text(" failed\r\n");
    return failed == 0 ? 0 : 1;
}
