/* The rules of asset_rules.h. Every size is computed so that it cannot wrap: a count is
   compared with what is left before it is multiplied. */
#include "asset_rules.h"

#define ASSET_U16(value) LUMO3D_CAST(lumo3d_u16, value)
#define ASSET_U32(value) LUMO3D_CAST(lumo3d_u32, value)
#define ASSET_S16(value) LUMO3D_CAST(lumo3d_s16, value)
#define FIELD(record, field) ASSET_U32(offsetof(record, field))

enum {
    SEGMENT_BYTES_MINUS_ONE = 0xFFFF,
    SCENE_BYTES = 50,
    NODE_BYTES = 128,
    MODEL_BYTES = 18,
    POLYGON_BYTES = 35,
    VERTEX_BYTES = 6,
    DESCRIPTOR_BYTES = 6,
    ENVIRONMENT_BYTES = 56,
    MATRIX_BYTES = 18,
    TABLE_BYTES = 720, /* 360 sines or cosines */
    FRAME_BYTES = 64000,
    MOST_FLAT_VERTICES = 10,
    MOST_TEXTURED_VERTICES = 4,
    TEXTURE_PAGES = 4,
    POLYGON_TEXTURED = 0x08,
    KEPT_MODELS = 16,
    BUFFERS = 8,
    FIXED_REGIONS = 3 + BUFFERS
};

#define NONE_POINTER 0xFFFFFFFFUL
#define SEGMENT_BYTES 0x10000UL

static lumo3d_u16 u16_at(const lumo3d_u8* b, unsigned at) {
    return ASSET_U16(b[at] | (b[at + 1] << 8));
}

static lumo3d_u32 u32_at(const lumo3d_u8* b, unsigned at) {
    return ASSET_U32(u16_at(b, at)) | (ASSET_U32(u16_at(b, at + 2)) << 16);
}

void asset_read_model(const lumo3d_u8* h, AssetModel* m) {
    unsigned i;
    m->file_bytes = u32_at(h, 12);
    m->image_offset = u32_at(h, 16);
    m->image_file_bytes = u32_at(h, 20);
    m->image_memory_bytes = u32_at(h, 24);
    m->relocation_offset = u32_at(h, 28);
    m->relocation_count = u32_at(h, 32);
    m->node_table_offset = u32_at(h, 36);
    m->node_count = u16_at(h, 40);
    m->frame_count = u16_at(h, 42);
    m->animation_offset = u32_at(h, 44);
    m->flags = u16_at(h, 48);
    m->ems_pages = u16_at(h, 50);
    m->scene = u32_at(h, 52);
    m->environment = u32_at(h, 56);
    m->camera_matrix = u32_at(h, 60);
    m->projection_scale = ASSET_S16(u16_at(h, 64));
    m->depth_offset = ASSET_S16(u16_at(h, 66));
    m->near_distance = ASSET_S16(u16_at(h, 68));
    m->far_distance = LUMO3D_CAST(lumo3d_s32, u32_at(h, 70));
    for (i = 0; i < 4; ++i) {
        m->clip[i] = ASSET_S16(u16_at(h, 74 + 2 * i));
    }
    for (i = 0; i < 3; ++i) {
        m->world[i] = ASSET_S16(u16_at(h, 82 + 2 * i));
        m->camera[i] = ASSET_S16(u16_at(h, 88 + 2 * i));
        m->camera_position[i] = LUMO3D_CAST(lumo3d_s32, u32_at(h, 94 + 4 * i));
    }
}

const char* asset_check_header(const lumo3d_u8* header, unsigned got, const char* magic, unsigned size) {
    unsigned i;
    if (got < 8) {
        return "not a lumo3d asset file of this kind";
    }
    for (i = 0; i < 8; ++i) {
        if (header[i] != LUMO3D_CAST(lumo3d_u8, magic[i])) {
            return "not a lumo3d asset file of this kind";
        }
    }
    if (got < size) {
        return "truncated: shorter than its header";
    }
    if (u16_at(header, 8) != ASSET_VERSION) {
        return "another version of the asset format: convert the scene again";
    }
    if (u16_at(header, 10) != size) {
        return "its header has the wrong size";
    }
    return 0;
}

/* A section of `count` units of `unit` bytes (count = first x second) at `offset`: after the
   header and inside the file. */
static int section_fits(lumo3d_u32 offset, lumo3d_u32 first, lumo3d_u32 second, lumo3d_u32 unit,
                        lumo3d_u32 file_bytes) {
    lumo3d_u32 room;
    if (offset < ASSET_MODEL_HEADER || offset > file_bytes) {
        return 0;
    }
    room = (file_bytes - offset) / unit;
    return first == 0 || second == 0 || (first <= room && second <= room / first);
}

static int apart(lumo3d_u32 a, lumo3d_u32 a_bytes, lumo3d_u32 b, lumo3d_u32 b_bytes) {
    return a_bytes == 0 || b_bytes == 0 || a + a_bytes <= b || b + b_bytes <= a;
}

const char* asset_check_model(const AssetModel* m, lumo3d_u32 file_bytes) {
    lumo3d_u32 sections[4][2];
    lumo3d_s32 near_distance;
    unsigned i, k;
    if (file_bytes < m->file_bytes) {
        return "truncated";
    }
    if (file_bytes > m->file_bytes) {
        return "longer than its header says";
    }
    if (file_bytes > ASSET_LARGEST_MODEL_FILE) {
        return "larger than 32 MB, more than a PC-9801's disk partition holds";
    }
    if (!section_fits(m->node_table_offset, m->node_count, 1, 4, file_bytes) ||
        !section_fits(m->relocation_offset, m->relocation_count, 1, 4, file_bytes) ||
        !section_fits(m->animation_offset, m->node_count, m->frame_count, ASSET_PLACEMENT, file_bytes) ||
        !section_fits(m->image_offset, m->image_file_bytes, 1, 1, file_bytes)) {
        return "a table lies outside the file";
    }
    /* Every size below is within the file's 32 MB now. */
    sections[0][0] = m->node_table_offset;
    sections[0][1] = 4 * ASSET_U32(m->node_count);
    sections[1][0] = m->relocation_offset;
    sections[1][1] = 4 * m->relocation_count;
    sections[2][0] = m->animation_offset;
    sections[2][1] = ASSET_U32(ASSET_PLACEMENT) * m->node_count * m->frame_count;
    sections[3][0] = m->image_offset;
    sections[3][1] = m->image_file_bytes;
    for (i = 0; i < 4; ++i) {
        for (k = i + 1; k < 4; ++k) {
            if (!apart(sections[i][0], sections[i][1], sections[k][0], sections[k][1])) {
                return "two of its tables overlap";
            }
        }
    }
    if (m->image_file_bytes > m->image_memory_bytes || m->image_memory_bytes > ASSET_LARGEST_IMAGE) {
        return "the records are larger than 512 KB, or than they are in memory";
    }
    if (m->frame_count == 0) {
        return "no frames";
    }
    if (m->ems_pages > ASSET_MOST_PAGES) {
        return "its textures take more than the 2048 pages (32 MB) of expanded memory EMS 4.0 has";
    }
    /* Function 9 takes a negative near distance as 0; the projection divides by z plus the
       depth offset for z from the near distance on. */
    near_distance = m->near_distance < 0 ? 0 : m->near_distance;
    if (near_distance + m->depth_offset < 1) {
        return "its near distance and depth offset make the projection divide by zero or less";
    }
    return 0;
}

const char* asset_check_textures(const lumo3d_u8* header, lumo3d_u32 file_bytes, const AssetModel* model) {
    const lumo3d_u32 pages = u16_at(header, 12);
    const lumo3d_u32 expected = ASSET_SMALL_HEADER + ASSET_U32(ASSET_PAGE_BYTES) * pages;
    if (pages != model->ems_pages) {
        return "its pages are not the pages the model file's textures take";
    }
    if (pages > ASSET_MOST_PAGES) {
        return "more than the 2048 pages (32 MB) of expanded memory EMS 4.0 has";
    }
    if (file_bytes != expected) {
        return file_bytes < expected ? "truncated" : "longer than its header says";
    }
    return 0;
}

const char* asset_check_palette(const lumo3d_u8* header, lumo3d_u32 file_bytes) {
    const lumo3d_u32 expected = ASSET_SMALL_HEADER + 3 * ASSET_PALETTE_ENTRIES;
    if (u16_at(header, 12) != ASSET_PALETTE_ENTRIES) {
        return "it has other than 16 entries";
    }
    if (file_bytes != expected) {
        return file_bytes < expected ? "truncated" : "longer than its header says";
    }
    return 0;
}

const char* asset_check_levels(const lumo3d_u8* levels) {
    unsigned i;
    for (i = 0; i < 3 * ASSET_PALETTE_ENTRIES; ++i) {
        if (levels[i] > 15) {
            return "a level above 15";
        }
    }
    return 0;
}

const char* asset_check_relocation(const AssetModel* m, lumo3d_u32* last, lumo3d_u32 entry) {
    if (entry < 2 || m->image_file_bytes < 2 || entry > m->image_file_bytes - 2) {
        return "a far pointer to relocate lies outside the records";
    }
    if (*last != 0 && (entry < *last || entry - *last < 4)) {
        return "the far pointers to relocate are not in order, 4 bytes apart at least";
    }
    *last = entry;
    return 0;
}

const char* asset_check_segment(const AssetModel* m, lumo3d_u16 stored_segment) {
    return ASSET_U32(stored_segment) * 16 < m->image_memory_bytes ? 0 : "a far pointer leads outside the records";
}

/* The records */

typedef struct Region {
    lumo3d_u32 start, bytes;
} Region;

typedef struct Level {
    lumo3d_u32 node;
    lumo3d_u32 next_child, children;
} Level;

typedef struct Walk {
    const AssetModel* model;
    const AssetImage* image;
    const AssetWork* work;
    int overlaps;             /* the second pass: regions against what is written */
    lumo3d_u32 most_vertices; /* of the models reached */
    lumo3d_u32 most_polygons;
    Region fixed[FIXED_REGIONS]; /* the scene, the environment, the camera matrix, the buffers */
    unsigned fixed_count;
    lumo3d_u32 kept[KEPT_MODELS]; /* models already checked in this pass */
    unsigned kept_count, kept_next;
    Level levels[ASSET_DEEPEST_TREE];
} Walk;

static void read_at(const Walk* w, lumo3d_u32 at, void* to, unsigned count) {
    w->image->read(w->image->context, at, to, count);
}

static int inside(const Walk* w, lumo3d_u32 at, lumo3d_u32 bytes) {
    return at <= w->model->image_memory_bytes && bytes <= w->model->image_memory_bytes - at;
}

/* The far pointer stored at `at` (inside the records), which must lead to `bytes` bytes inside
   them that do not pass the end of the pointer's segment; absent (FFFFFFFFh) where `absent`
   allows it, which gives ASSET_OUTSIDE. */
static const char* follow(const Walk* w, lumo3d_u32 at, lumo3d_u32 bytes, int absent, lumo3d_u32* target) {
    lumo3d_u8 field[4];
    lumo3d_far pointer;
    read_at(w, at, field, 4);
    pointer = u32_at(field, 0);
    *target = ASSET_OUTSIDE;
    if (pointer == NONE_POINTER && absent) {
        return 0;
    }
    *target = w->image->target(w->image->context, at, pointer);
    if (*target == ASSET_OUTSIDE) {
        return "a far pointer leads outside the records";
    }
    if (!inside(w, *target, bytes)) {
        return "a record or array lies partly outside the records";
    }
    if (bytes > SEGMENT_BYTES - LUMO3D_OFFSET(pointer)) {
        return "a record or array passes the end of its 64 KB segment";
    }
    return 0;
}

/* Where `offset` is among the sorted nodes: the index of the last node at or before it, or
   node_count when there is none. */
static lumo3d_u32 node_at_or_before(const Walk* w, lumo3d_u32 offset) {
    lumo3d_u32 low = 0, high = w->model->node_count;
    while (low < high) {
        const lumo3d_u32 middle = low + (high - low) / 2;
        if (w->work->sorted_nodes[middle] <= offset) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low == 0 ? w->model->node_count : low - 1;
}

/* A count stored as the last index: the service walks from 0 to it, so anything below -1 is
   none too. */
static lumo3d_u32 count_of(lumo3d_s16 last) {
    return last < 0 ? 0 : ASSET_U32(last) + 1;
}

static lumo3d_u32 children_of(const Walk* w, lumo3d_u32 node) {
    lumo3d_u8 last[2];
    read_at(w, node + FIELD(SceneNode, last_child), last, 2);
    return count_of(ASSET_S16(u16_at(last, 0)));
}

static lumo3d_u32 node_bytes(const Walk* w, lumo3d_u32 node) {
    return NODE_BYTES + 4 * children_of(w, node);
}

static int regions_overlap(lumo3d_u32 a, lumo3d_u32 a_bytes, lumo3d_u32 b, lumo3d_u32 b_bytes) {
    return !apart(a, a_bytes, b, b_bytes);
}

/* A region of the records the service reads, in the second pass: it must not overlap what the
   service or the program writes, other than itself (`own`, a fixed region's index, or
   FIXED_REGIONS for none). */
static const char* region(const Walk* w, lumo3d_u32 start, lumo3d_u32 bytes, unsigned own) {
    unsigned i;
    lumo3d_u32 node;
    if (!w->overlaps || bytes == 0) {
        return 0;
    }
    for (i = 0; i < w->fixed_count; ++i) {
        if (i != own && regions_overlap(start, bytes, w->fixed[i].start, w->fixed[i].bytes)) {
            return "the records overlap what the service or the program writes";
        }
    }
    node = node_at_or_before(w, start + bytes - 1);
    if (node < w->model->node_count &&
        regions_overlap(start, bytes, w->work->sorted_nodes[node], node_bytes(w, w->work->sorted_nodes[node]))) {
        return "the records overlap what the service or the program writes";
    }
    return 0;
}

static lumo3d_u32 sorted_index(const Walk* w, lumo3d_u32 node) {
    const lumo3d_u32 at = node_at_or_before(w, node);
    return at < w->model->node_count && w->work->sorted_nodes[at] == node ? at : w->model->node_count;
}

static const char* check_polygons(Walk* w, lumo3d_u32 polygons, lumo3d_u32 count, lumo3d_u32 vertices) {
    lumo3d_u8 p[POLYGON_BYTES];
    lumo3d_u32 k;
    for (k = 0; k < count; ++k) {
        const lumo3d_u32 at = polygons + POLYGON_BYTES * k;
        int last, i;
        read_at(w, at, p, POLYGON_BYTES);
        last = LUMO3D_CAST(lumo3d_s8, p[2]);
        if ((p[1] & POLYGON_TEXTURED) != 0) {
            lumo3d_u32 descriptor;
            lumo3d_u8 d[DESCRIPTOR_BYTES];
            const char* problem = follow(w, at + FIELD(Polygon, texture), DESCRIPTOR_BYTES, 0, &descriptor);
            lumo3d_s16 first_page;
            if (problem != 0) {
                return problem;
            }
            if (last >= MOST_TEXTURED_VERTICES) {
                return "a textured polygon has more than 4 vertices";
            }
            problem = region(w, descriptor, DESCRIPTOR_BYTES, FIXED_REGIONS);
            if (problem != 0) {
                return problem;
            }
            read_at(w, descriptor, d, DESCRIPTOR_BYTES);
            first_page = ASSET_S16(u16_at(d, 4));
            if (first_page < 0 || first_page > w->model->ems_pages - TEXTURE_PAGES) {
                return "a texture lies outside the pages of the texture file";
            }
        } else if (last >= MOST_FLAT_VERTICES) {
            return "a polygon has more than 10 vertices";
        }
        for (i = 0; i <= last; ++i) {
            const lumo3d_s16 number = ASSET_S16(u16_at(p, 3 + 2 * LUMO3D_CAST(unsigned, i)));
            if (number < 0 || ASSET_U32(number) >= vertices) {
                return "a polygon names a vertex its model does not have";
            }
        }
    }
    return 0;
}

/* Whether every vertex lies within `radius` of the model's origin: the service draws a model
   whose far side is beyond the near plane without clipping, and would divide by zero at a
   vertex nearer than that. */
static int radius_holds(const Walk* w, lumo3d_u32 vertices, lumo3d_u32 count, lumo3d_s32 radius) {
    lumo3d_u8 v[VERTEX_BYTES];
    lumo3d_u32 k, reach;
    if (radius > 0xFFFF) {
        return 1; /* beyond any vertex: 32768 x the square root of 3 is less */
    }
    reach = ASSET_U32(radius) * ASSET_U32(radius);
    for (k = 0; k < count; ++k) {
        lumo3d_u32 length = 0;
        unsigned c;
        read_at(w, vertices + VERTEX_BYTES * k, v, VERTEX_BYTES);
        for (c = 0; c < 3; ++c) {
            const lumo3d_s32 x = ASSET_S16(u16_at(v, 2 * c));
            length += ASSET_U32(x * x);
        }
        if (length > reach) {
            return 0;
        }
    }
    return 1;
}

static const char* check_model(Walk* w, lumo3d_u32 at) {
    lumo3d_u8 m[MODEL_BYTES];
    lumo3d_u32 model, vertices, polygons, vertex_count, polygon_count;
    lumo3d_s16 last_vertex, last_polygon;
    lumo3d_s32 radius;
    unsigned i;
    const char* problem = follow(w, at, MODEL_BYTES, 0, &model);
    if (problem != 0) {
        return problem;
    }
    for (i = 0; i < w->kept_count; ++i) {
        if (w->kept[i] == model) {
            return 0;
        }
    }
    w->kept[w->kept_next] = model;
    w->kept_next = (w->kept_next + 1) % KEPT_MODELS;
    if (w->kept_count < KEPT_MODELS) {
        ++w->kept_count;
    }
    read_at(w, model, m, MODEL_BYTES);
    radius = LUMO3D_CAST(lumo3d_s32, u32_at(m, 0));
    last_vertex = ASSET_S16(u16_at(m, 6));
    last_polygon = ASSET_S16(u16_at(m, 8));
    if (radius < 0) {
        return "a model's radius is negative";
    }
    vertex_count = count_of(last_vertex);
    polygon_count = count_of(last_polygon);
    if ((problem = follow(w, model + FIELD(Model, vertices), VERTEX_BYTES * vertex_count, 0, &vertices)) != 0 ||
        (problem = follow(w, model + FIELD(Model, polygons), POLYGON_BYTES * polygon_count, 0, &polygons)) != 0 ||
        (problem = region(w, model, MODEL_BYTES, FIXED_REGIONS)) != 0 ||
        (problem = region(w, vertices, VERTEX_BYTES * vertex_count, FIXED_REGIONS)) != 0 ||
        (problem = region(w, polygons, POLYGON_BYTES * polygon_count, FIXED_REGIONS)) != 0 ||
        (problem = check_polygons(w, polygons, polygon_count, vertex_count)) != 0) {
        return problem;
    }
    if (!radius_holds(w, vertices, vertex_count, radius)) {
        return "a vertex lies outside its model's radius";
    }
    if (vertex_count > w->most_vertices) {
        w->most_vertices = vertex_count;
    }
    if (polygon_count > w->most_polygons) {
        w->most_polygons = polygon_count;
    }
    return 0;
}

/* A node that the scene reaches through the far pointer at `at`, `depth` levels below a root:
   a node of the table, reached once, within its segment whole; its models. */
static const char* reach_node(Walk* w, lumo3d_u32 at, unsigned depth, lumo3d_u32* node) {
    lumo3d_u8 n[NODE_BYTES];
    lumo3d_u32 index;
    lumo3d_s16 last_model;
    const char* problem;
    unsigned i;
    if (depth >= ASSET_DEEPEST_TREE) {
        return "its node tree is more than 100 nodes deep, more than LUMO3D's stack holds";
    }
    problem = follow(w, at, NODE_BYTES, 0, node);
    if (problem != 0) {
        return problem;
    }
    index = sorted_index(w, *node);
    if (index == w->model->node_count) {
        return "the scene reaches a node that is not in the node table";
    }
    if ((w->work->reached[index / 8] & (1u << (index % 8))) != 0) {
        return "the scene reaches a node twice: its nodes form no tree";
    }
    w->work->reached[index / 8] = LUMO3D_CAST(lumo3d_u8, w->work->reached[index / 8] | (1u << (index % 8)));
    if ((problem = follow(w, at, node_bytes(w, *node), 0, node)) != 0) {
        return problem;
    }
    read_at(w, *node, n, NODE_BYTES);
    last_model = ASSET_S16(u16_at(n, FIELD(SceneNode, last_model)));
    if (last_model > 2) {
        return "a node has more than 3 models";
    }
    /* Without a first model, its culling model, the node is not drawn: the others are not read. */
    if (u32_at(n, FIELD(SceneNode, models)) == NONE_POINTER) {
        return 0;
    }
    for (i = 0; i < (last_model < 0 ? 1u : count_of(last_model)); ++i) {
        problem = check_model(w, *node + FIELD(SceneNode, models) + 4 * i);
        if (problem != 0) {
            return problem;
        }
    }
    return 0;
}

/* The scene's roots and everything below them, depth first, with a level a node. */
static const char* walk_tree(Walk* w) {
    lumo3d_u8 scene[SCENE_BYTES];
    lumo3d_u32 roots, r;
    const char* problem;
    read_at(w, w->model->scene, scene, SCENE_BYTES);
    roots = count_of(ASSET_S16(u16_at(scene, FIELD(Scene, last_root))));
    for (r = 0; r < roots; ++r) {
        unsigned depth = 0;
        if ((problem = reach_node(w, w->model->scene + SCENE_BYTES + 4 * r, 0, &w->levels[0].node)) != 0) {
            return problem;
        }
        w->levels[0].next_child = 0;
        w->levels[0].children = children_of(w, w->levels[0].node);
        for (;;) {
            Level* level = &w->levels[depth];
            if (level->next_child < level->children) {
                const lumo3d_u32 child_at = level->node + NODE_BYTES + 4 * level->next_child;
                lumo3d_u32 child;
                ++level->next_child;
                if ((problem = reach_node(w, child_at, depth + 1, &child)) != 0) {
                    return problem;
                }
                ++depth;
                w->levels[depth].node = child;
                w->levels[depth].next_child = 0;
                w->levels[depth].children = children_of(w, child);
            } else if (depth == 0) {
                break;
            } else {
                --depth;
            }
        }
    }
    return 0;
}

/* The environment's buffers, sized for the largest model and every node reached. */
static const char* check_buffers(Walk* w) {
    static const lumo3d_u32 fields[BUFFERS] = {
        FIELD(ServiceEnvironment, view_vertex_buffer),    FIELD(ServiceEnvironment, polygon_point_buffer),
        FIELD(ServiceEnvironment, polygon_normal_buffer), FIELD(ServiceEnvironment, node_key_buffer),
        FIELD(ServiceEnvironment, node_list_buffer),      FIELD(ServiceEnvironment, polygon_key_buffer),
        FIELD(ServiceEnvironment, polygon_index_buffer),  FIELD(ServiceEnvironment, frame_buffer)};
    lumo3d_u32 sizes[BUFFERS];
    unsigned i;
    const char* problem;
    sizes[0] = 12 * w->most_vertices;
    sizes[1] = 12 * w->most_polygons;
    sizes[2] = 6 * w->most_polygons;
    sizes[3] = 4 * ASSET_U32(w->model->node_count);
    sizes[4] = 4 * ASSET_U32(w->model->node_count);
    sizes[5] = 4 * w->most_polygons;
    sizes[6] = 2 * w->most_polygons;
    sizes[7] = FRAME_BYTES;
    w->fixed_count = 3;
    for (i = 0; i < BUFFERS; ++i) {
        problem = follow(w, w->model->environment + fields[i], sizes[i], 0, &w->fixed[w->fixed_count].start);
        if (problem != 0) {
            return problem;
        }
        w->fixed[w->fixed_count].bytes = sizes[i];
        ++w->fixed_count;
    }
    return 0;
}

/* The sine and cosine tables, which the service reads. */
static const char* check_tables(Walk* w) {
    lumo3d_u32 table;
    const char* problem;
    if ((problem = follow(w, w->model->environment + FIELD(ServiceEnvironment, sine_table), TABLE_BYTES, 0, &table)) !=
            0 ||
        (problem = region(w, table, TABLE_BYTES, FIXED_REGIONS)) != 0 ||
        (problem =
             follow(w, w->model->environment + FIELD(ServiceEnvironment, cosine_table), TABLE_BYTES, 0, &table)) != 0 ||
        (problem = region(w, table, TABLE_BYTES, FIXED_REGIONS)) != 0) {
        return problem;
    }
    return 0;
}

/* What is written overlaps nothing else: the fixed regions, and the nodes. */
static const char* check_written(Walk* w) {
    unsigned i;
    lumo3d_u32 n;
    const char* problem;
    for (i = 0; i < w->fixed_count; ++i) {
        if ((problem = region(w, w->fixed[i].start, w->fixed[i].bytes, i)) != 0) {
            return problem;
        }
    }
    for (n = 0; n + 1 < w->model->node_count; ++n) {
        if (w->work->sorted_nodes[n] + node_bytes(w, w->work->sorted_nodes[n]) > w->work->sorted_nodes[n + 1]) {
            return "two nodes overlap";
        }
    }
    return 0;
}

/* Moves a[root] down the heap of the first `count` entries to where it belongs. */
static void sift_down(lumo3d_u32* a, lumo3d_u32 root, lumo3d_u32 count) {
    for (;;) {
        lumo3d_u32 child = 2 * root + 1, kept;
        if (child >= count) {
            return;
        }
        if (child + 1 < count && a[child + 1] > a[child]) {
            ++child;
        }
        if (a[root] >= a[child]) {
            return;
        }
        kept = a[root];
        a[root] = a[child];
        a[child] = kept;
        root = child;
    }
}

/* Every node of the table inside the records on a paragraph boundary, the table sorted (by a
   heap: it may hold 65535) into the caller's room, no node twice. */
static const char* check_node_table(Walk* w) {
    const lumo3d_u32 count = w->model->node_count;
    lumo3d_u32* sorted = w->work->sorted_nodes;
    lumo3d_u32 i;
    for (i = 0; i < count; ++i) {
        const lumo3d_u32 node = w->work->nodes[i];
        if ((node & 15u) != 0 || !inside(w, node, NODE_BYTES) || !inside(w, node, node_bytes(w, node))) {
            return "a node lies outside the records";
        }
        sorted[i] = node;
    }
    for (i = count / 2; i-- > 0;) {
        sift_down(sorted, i, count);
    }
    for (i = count; i-- > 1;) {
        const lumo3d_u32 largest = sorted[0];
        sorted[0] = sorted[i];
        sorted[i] = largest;
        sift_down(sorted, 0, i);
    }
    for (i = 0; i + 1 < count; ++i) {
        if (sorted[i] == sorted[i + 1]) {
            return "the node table lists a node twice";
        }
    }
    return 0;
}

/* The tree of nodes from the scene and their models; in the first pass the buffers they need,
   in the second the overlaps. */
static const char* one_pass(Walk* w) {
    lumo3d_u32 i;
    const char* problem;
    for (i = 0; i <= ASSET_U32(w->model->node_count) / 8; ++i) {
        w->work->reached[i] = 0;
    }
    w->kept_count = 0;
    w->kept_next = 0;
    if ((problem = walk_tree(w)) != 0) {
        return problem;
    }
    if (!w->overlaps) {
        return check_buffers(w);
    }
    if ((problem = check_tables(w)) != 0) {
        return problem;
    }
    return check_written(w);
}

const char* asset_check_records(const AssetModel* model, const AssetImage* image, const AssetWork* work) {
    Walk w;
    lumo3d_u8 scene[SCENE_BYTES];
    lumo3d_u32 roots;
    const char* problem;
    w.model = model;
    w.image = image;
    w.work = work;
    w.overlaps = 0;
    w.most_vertices = 0;
    w.most_polygons = 0;
    if ((model->scene & 15u) != 0 || (model->environment & 15u) != 0 || (model->camera_matrix & 15u) != 0 ||
        !inside(&w, model->scene, SCENE_BYTES) || !inside(&w, model->environment, ENVIRONMENT_BYTES) ||
        !inside(&w, model->camera_matrix, MATRIX_BYTES)) {
        return "a record lies outside the records";
    }
    read_at(&w, model->scene, scene, SCENE_BYTES);
    roots = count_of(ASSET_S16(u16_at(scene, FIELD(Scene, last_root))));
    if (!inside(&w, model->scene, SCENE_BYTES + 4 * roots)) {
        return "a record lies outside the records";
    }
    w.fixed[0].start = model->scene;
    w.fixed[0].bytes = SCENE_BYTES + 4 * roots;
    w.fixed[1].start = model->environment;
    w.fixed[1].bytes = ENVIRONMENT_BYTES;
    w.fixed[2].start = model->camera_matrix;
    w.fixed[2].bytes = MATRIX_BYTES;
    w.fixed_count = 3;
    if ((problem = check_node_table(&w)) != 0 || (problem = one_pass(&w)) != 0) {
        return problem;
    }
    w.overlaps = 1;
    return one_pass(&w);
}
