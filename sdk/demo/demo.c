/*
 * DEMO.COM: the scene that `lumo3d convert` wrote (SCENE.L3M, SCENE.L3T, SCENE.L3P in the
 * current folder), animated by the resident LUMO3D on the PC-9801's two graphics pages: each
 * frame is drawn on the hidden page and shown at the next vertical retrace.
 *
 *   DEMO        until a key is pressed
 *   DEMO N      for N frames (1 to 65535)
 *
 * Exit codes: 0 done, 1 a bad argument, 2 LUMO3D not resident, 3 no expanded memory, 4 a bad or
 * missing asset file, 5 not enough memory, 6 not enough expanded memory, 7 a divide overflow in
 * the service. Every check is made before graphics start, by the rules lumo3d convert --check
 * follows too (sdk/assets/asset_rules.h); whatever stops the program, a divide overflow
 * included, it leaves the graphics off, its expanded memory and its memory freed.
 * docs/pc98-programming.md walks through this program.
 */
#include "../assets/asset_rules.h"
#include "../lumotest/dos.h"
#include "lumo3d.h"
#include "machine.h"

enum {
    EXIT_DONE = 0,
    EXIT_USAGE = 1,
    EXIT_NOT_RESIDENT = 2,
    EXIT_NO_EMS = 3,
    EXIT_BAD_ASSET = 4,
    EXIT_NO_MEMORY = 5,
    EXIT_NO_EMS_PAGES = 6,
    EXIT_DIVIDE_OVERFLOW = 7
};

enum { MOST_NODES = 256, READ_CHUNK = 0x4000, RELOCATIONS_AT_ONCE = 64 };

static const char model_file[] = "SCENE.L3M";
static const char texture_file[] = "SCENE.L3T";
static const char palette_file[] = "SCENE.L3P";

static lumo3d_u8 header_bytes[ASSET_MODEL_HEADER];
static AssetModel model;
static lumo3d_u32 node_offsets[MOST_NODES];
static lumo3d_u32 sorted_nodes[MOST_NODES];
static lumo3d_u8 reached_nodes[MOST_NODES / 8 + 1];
static lumo3d_u8 placements[MOST_NODES * ASSET_PLACEMENT];
static lumo3d_u32 relocations[RELOCATIONS_AT_ONCE];
static lumo3d_u8 palette[ASSET_PALETTE_ENTRIES * 3];

/* What is held, so that every way out gives it back. */
static lumo3d_u16 model_handle, texture_handle;
static int model_open, texture_open;
static lumo3d_u16 image_segment;
static lumo3d_u16 ems_handle;
static int ems_allocated, graphics_on;

static lumo3d_u16 u16_at(const lumo3d_u8* b, unsigned at) {
    return (lumo3d_u16)(b[at] | (b[at + 1] << 8));
}

static lumo3d_u32 u32_at(const lumo3d_u8* b, unsigned at) {
    return u16_at(b, at) | ((lumo3d_u32)u16_at(b, at + 2) << 16);
}

static void release(void) {
    restore_divide_error();
    if (graphics_on) {
        lumo3d_stop_graphics();
        graphics_on = 0;
    }
    if (ems_allocated) {
        ems_free(ems_handle);
        ems_allocated = 0;
    }
    if (image_segment != 0) {
        dos_free(image_segment);
        image_segment = 0;
    }
    if (model_open) {
        file_close(model_handle);
        model_open = 0;
    }
    if (texture_open) {
        file_close(texture_handle);
        texture_open = 0;
    }
}

static int fail(int code, const char* file, const char* text) {
    release();
    put_text("DEMO: ");
    if (file != 0) {
        put_text(file);
        put_text(": ");
    }
    put_text(text);
    put_text("\r\n");
    return code;
}

/* Opens an asset file and checks its header, read into `header`. Returns 0 or the message for
   the refusal. */
static const char* open_asset(const char* name, const char* magic, lumo3d_u8* header, unsigned size, lumo3d_u16* handle,
                              lumo3d_u32* file_bytes) {
    lumo3d_u16 got;
    lumo3d_u16 error = file_open(name, handle);
    if (error != 0) {
        return error == 2 ? "not found (run lumo3d convert SCENE -o DIR and copy the files here)" : "cannot be opened";
    }
    if (file_size(*handle, file_bytes) != 0 || file_seek(*handle, 0) != 0 ||
        file_read_far(*handle, lumo3d_far_of(header), (lumo3d_u16)size, &got) != 0) {
        return "cannot be read";
    }
    return asset_check_header(header, got, magic, size);
}

static const char* check_model(lumo3d_u32 file_bytes) {
    const char* problem;
    unsigned i;
    asset_read_model(header_bytes, &model);
    problem = asset_check_model(&model, file_bytes);
    if (problem != 0) {
        return problem;
    }
    if (model.node_count > MOST_NODES) {
        return "more than 256 nodes, more than DEMO handles";
    }
    if (file_seek(model_handle, model.node_table_offset) != 0 ||
        file_read(model_handle, placements, (lumo3d_u16)(4 * model.node_count)) != 0) {
        return "cannot be read";
    }
    for (i = 0; i < model.node_count; ++i) {
        node_offsets[i] = u32_at(placements, 4 * i);
    }
    return 0;
}

static const char* check_textures(lumo3d_u32 file_bytes) {
    return asset_check_textures(header_bytes, file_bytes, &model);
}

static const char* read_palette(void) {
    lumo3d_u16 handle;
    lumo3d_u32 file_bytes;
    const char* problem = open_asset(palette_file, "L3DPALET", header_bytes, ASSET_SMALL_HEADER, &handle, &file_bytes);
    if (problem == 0) {
        problem = asset_check_palette(header_bytes, file_bytes);
    }
    if (problem == 0) {
        problem = file_read(handle, palette, sizeof palette) != 0 ? "cannot be read" : asset_check_levels(palette);
    }
    file_close(handle);
    return problem;
}

static lumo3d_far record(lumo3d_u32 at) {
    return far_at(image_segment, at);
}

/* The records into memory, zero past the file's bytes, their far pointers moved to where they
   now lie. */
static const char* load_records(void) {
    lumo3d_u32 done, last = 0;
    lumo3d_u32 i;
    const char* problem;
    if (file_seek(model_handle, model.image_offset) != 0) {
        return "cannot be read";
    }
    for (done = 0; done < model.image_memory_bytes;) {
        const lumo3d_u32 left = model.image_memory_bytes - done;
        const lumo3d_u16 chunk = left < READ_CHUNK ? (lumo3d_u16)left : READ_CHUNK;
        if (done < model.image_file_bytes) {
            const lumo3d_u32 in_file = model.image_file_bytes - done;
            const lumo3d_u16 count = in_file < chunk ? (lumo3d_u16)in_file : chunk;
            lumo3d_u16 got;
            if (file_read_far(model_handle, record(done), count, &got) != 0 || got != count) {
                return "cannot be read";
            }
            done += count;
        } else {
            far_fill(record(done), 0, chunk);
            done += chunk;
        }
    }
    for (i = 0; i < model.relocation_count; ++i) {
        const unsigned slot = (unsigned)(i % RELOCATIONS_AT_ONCE);
        lumo3d_u16 segment;
        if (slot == 0) {
            const lumo3d_u32 left = model.relocation_count - i;
            const unsigned count = left < RELOCATIONS_AT_ONCE ? (unsigned)left : RELOCATIONS_AT_ONCE;
            if (file_seek(model_handle, model.relocation_offset + 4 * i) != 0 ||
                file_read(model_handle, relocations, (lumo3d_u16)(4 * count)) != 0) {
                return "cannot be read";
            }
        }
        if ((problem = asset_check_relocation(&model, &last, relocations[slot])) != 0) {
            return problem;
        }
        lumo3d_far_read(&segment, record(relocations[slot]), 2);
        if ((problem = asset_check_segment(&model, segment)) != 0) {
            return problem;
        }
        segment = (lumo3d_u16)(segment + image_segment);
        lumo3d_far_write(record(relocations[slot]), &segment, 2);
    }
    return 0;
}

/* The records as they lie in memory now, relocated: a far pointer leads into them when its
   segment is one of theirs. */
static void read_records(void* context, lumo3d_u32 at, void* to, unsigned count) {
    (void)context;
    lumo3d_far_read(to, record(at), (lumo3d_u16)count);
}

static lumo3d_u32 records_target(void* context, lumo3d_u32 at, lumo3d_far pointer) {
    const lumo3d_u16 segment = LUMO3D_SEGMENT(pointer);
    (void)context;
    (void)at;
    if (segment < image_segment) {
        return ASSET_OUTSIDE;
    }
    return ((lumo3d_u32)(lumo3d_u16)(segment - image_segment) << 4) + LUMO3D_OFFSET(pointer);
}

static const char* check_records(void) {
    AssetImage image;
    AssetWork work;
    image.context = 0;
    image.read = read_records;
    image.target = records_target;
    work.nodes = node_offsets;
    work.sorted_nodes = sorted_nodes;
    work.reached = reached_nodes;
    return asset_check_records(&model, &image, &work);
}

static const char* load_textures(lumo3d_u16 frame) {
    lumo3d_u16 page;
    for (page = 0; page < model.ems_pages; ++page) {
        lumo3d_u16 got;
        if (ems_map(0, page, ems_handle) != 0) {
            return "the expanded-memory manager refused to map a page";
        }
        if (file_read_far(texture_handle, LUMO3D_FAR(frame, 0), ASSET_PAGE_BYTES, &got) != 0 ||
            got != ASSET_PAGE_BYTES) {
            return "cannot be read";
        }
    }
    return 0;
}

/* The frame's node placements, rotations and camera, drawn on `page`. */
static const char* draw_frame(lumo3d_u16 frame, lumo3d_u8 page) {
    const lumo3d_far scene = record(model.scene);
    const lumo3d_far camera = record(model.camera_matrix);
    Matrix3 turn, view;
    unsigned i, r, c;
    if (file_seek(model_handle, model.animation_offset + (lumo3d_u32)frame * model.node_count * ASSET_PLACEMENT) != 0 ||
        file_read(model_handle, placements, (lumo3d_u16)(model.node_count * ASSET_PLACEMENT)) != 0) {
        return "cannot be read";
    }
    for (i = 0; i < model.node_count; ++i) {
        const lumo3d_u8* p = placements + ASSET_PLACEMENT * i;
        const lumo3d_far node = record(node_offsets[i]);
        lumo3d_far_write(node + offsetof(SceneNode, local_position), p, sizeof(LongVector3));
        lumo3d_make_rotation_matrix(node + offsetof(SceneNode, local_rotation), (lumo3d_s16)u16_at(p, 12),
                                    (lumo3d_s16)u16_at(p, 14), (lumo3d_s16)u16_at(p, 16));
    }
    /* The view rotation turns world axes into the camera's: the transpose of the camera's. */
    lumo3d_make_rotation_matrix(camera, model.camera[0], model.camera[1], model.camera[2]);
    lumo3d_far_read(&turn, camera, sizeof turn);
    for (r = 0; r < 3; ++r) {
        for (c = 0; c < 3; ++c) {
            view.m[3 * c + r] = turn.m[3 * r + c];
        }
    }
    lumo3d_far_write(scene + offsetof(Scene, view_rotation), &view, sizeof view);
    lumo3d_far_write(scene + offsetof(Scene, camera_position), model.camera_position, sizeof(LongVector3));
    lumo3d_make_rotation_matrix(scene + offsetof(Scene, world_rotation), model.world[0], model.world[1],
                                model.world[2]);
    if (model.flags & ASSET_FLAG_TWO_STAGE) {
        lumo3d_transform_scene_two_stage(scene);
    } else {
        lumo3d_transform_scene_camera(scene);
    }
    lumo3d_set_draw_page(page);
    lumo3d_clear_frame();
    lumo3d_render_scene(scene);
    lumo3d_transfer_frame();
    wait_vertical_retrace();
    lumo3d_set_display_page(page);
    return 0;
}

/* "DEMO N": N frames; "DEMO": 0, until a key. -1 for anything else. */
static lumo3d_s32 frames_asked(void) {
    char tail[128];
    const char* t = tail;
    lumo3d_s32 n = 0;
    int digits = 0;
    command_tail(tail, sizeof tail);
    while (*t == ' ' || *t == '\t') {
        ++t;
    }
    for (; *t >= '0' && *t <= '9'; ++t, ++digits) {
        n = n * 10 + (*t - '0');
        if (n > 65535) {
            return -1;
        }
    }
    while (*t == ' ' || *t == '\t' || *t == '\r') {
        ++t;
    }
    if (*t != 0 || (digits > 0 && n == 0)) {
        return -1;
    }
    return n;
}

/* A divide error in a service call: the scene's records led the service to divide by zero
   (nothing the checks above let through should). Whatever was taken is given back. */
static void divide_overflow(void) {
    dos_exit((lumo3d_u8)fail(EXIT_DIVIDE_OVERFLOW, 0,
                             "divide overflow: the scene's records made the service divide by zero"));
}

int main(void) {
    lumo3d_u32 model_bytes, texture_bytes;
    lumo3d_u16 frame_segment = 0, paragraphs;
    lumo3d_s32 frames, shown;
    const char* problem;
    lumo3d_u8 page = 1;
    unsigned i;

    catch_divide_error(divide_overflow);
    frames = frames_asked();
    if (frames < 0) {
        return fail(EXIT_USAGE, 0, "usage: DEMO [FRAMES], FRAMES from 1 to 65535 (without it, until a key)");
    }
    if (lumo3d_find_resident() == 0) {
        return fail(EXIT_NOT_RESIDENT, 0, "LUMO3D is not resident: run LUMO3D first");
    }
    if (!ems_present()) {
        return fail(EXIT_NO_EMS, 0, "no expanded memory (EMS): DEMO keeps its textures there");
    }

    /* Every file is checked before anything is loaded. */
    problem = open_asset(model_file, "L3DMODEL", header_bytes, ASSET_MODEL_HEADER, &model_handle, &model_bytes);
    model_open = 1;
    if (problem == 0) {
        problem = check_model(model_bytes);
    }
    if (problem != 0) {
        return fail(EXIT_BAD_ASSET, model_file, problem);
    }
    problem = open_asset(texture_file, "L3DTEXTR", header_bytes, ASSET_SMALL_HEADER, &texture_handle, &texture_bytes);
    texture_open = 1;
    if (problem == 0) {
        problem = check_textures(texture_bytes);
    }
    if (problem != 0) {
        return fail(EXIT_BAD_ASSET, texture_file, problem);
    }
    problem = read_palette();
    if (problem != 0) {
        return fail(EXIT_BAD_ASSET, palette_file, problem);
    }

    paragraphs = (lumo3d_u16)((model.image_memory_bytes + 15) >> 4);
    image_segment = dos_allocate(paragraphs);
    if (image_segment == 0) {
        return fail(EXIT_NO_MEMORY, 0, "not enough memory for the scene's records");
    }
    problem = load_records();
    if (problem == 0) {
        problem = check_records();
    }
    if (problem != 0) {
        return fail(EXIT_BAD_ASSET, model_file, problem);
    }
    if (ems_page_frame(&frame_segment) != 0) {
        return fail(EXIT_NO_EMS, 0, "the expanded-memory manager gives no page frame");
    }
    if (model.ems_pages > 0) {
        if (ems_allocate(model.ems_pages, &ems_handle) != 0) {
            return fail(EXIT_NO_EMS_PAGES, 0, "not enough expanded memory for the textures");
        }
        ems_allocated = 1;
        problem = load_textures(frame_segment);
        if (problem != 0) {
            return fail(EXIT_BAD_ASSET, texture_file, problem);
        }
    }
    file_close(texture_handle);
    texture_open = 0;

    /* The environment: the page frame this machine has, the handle of the textures. */
    {
        const lumo3d_far environment = record(model.environment);
        const lumo3d_far window = LUMO3D_FAR(frame_segment, 0);
        const lumo3d_s16 handle = (lumo3d_s16)(ems_allocated ? ems_handle : 0);
        lumo3d_far_write(environment + offsetof(ServiceEnvironment, texture_window), &window, sizeof window);
        lumo3d_far_write(environment + offsetof(ServiceEnvironment, texture_handle), &handle, sizeof handle);
        lumo3d_set_environment(environment);
    }
    lumo3d_start_graphics();
    graphics_on = 1;
    for (i = 0; i < 16; ++i) {
        lumo3d_set_palette_entry((lumo3d_u8)i, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    }
    if (model.flags & ASSET_FLAG_CLIP_WINDOW) {
        lumo3d_set_clip_window(model.clip[0], model.clip[1], model.clip[2], model.clip[3]);
    }
    lumo3d_set_projection(model.projection_scale, model.depth_offset);
    lumo3d_set_depth_limits(model.near_distance, model.far_distance);

    for (shown = 0; frames == 0 || shown < frames; ++shown) {
        problem = draw_frame((lumo3d_u16)(shown % model.frame_count), page);
        if (problem != 0) {
            return fail(EXIT_BAD_ASSET, model_file, problem);
        }
        page = (lumo3d_u8)(page ^ 1);
        if (frames == 0 && key_waiting()) {
            take_key();
            break;
        }
    }
    /* The page flipped in last is on the screen from the next refresh on: it stays there for
       that refresh before graphics go off, or the last frame would never be seen. */
    wait_vertical_retrace();
    release();
    return EXIT_DONE;
}
