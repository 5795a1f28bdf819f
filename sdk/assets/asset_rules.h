/*
 * The rules a set of asset files of `lumo3d convert` (SCENE.L3M, SCENE.L3T, SCENE.L3P;
 * docs/asset-format.md) passes before a program hands its records to the service: the one
 * source that DEMO.COM's loader and `lumo3d convert --check` both follow, so that what one
 * takes the other takes, and that `lumo3d convert` holds its own files to. C89, for the same
 * compilers as lumo3d.h, and C++.
 *
 * A file passes in stages, each only after the one before:
 *   1. asset_check_header: the magic, the version, the size of the header;
 *   2. asset_check_model: the model file's header against the file's size: every table and
 *      the image inside the file, after the header and apart from each other, within what a
 *      PC-9801 could hold (a model file of at most 32 MB, the records at most 512 KB, the
 *      textures at most the 2048 pages of EMS 4.0), and a projection that never divides by
 *      zero (the near distance, negative ones taken as 0 as function 9 does, plus the depth
 *      offset at least 1);
 *   3. asset_check_relocation for each entry of the relocation table in order: each the
 *      segment word of a far pointer of its own (4 bytes apart from the last at least), inside
 *      the image's bytes in the file, its segment inside the image;
 *   4. asset_check_records, once the records lie in memory: every far pointer the service
 *      follows from the scene and the environment leads into the records (AssetImage.target
 *      says where), every record and array it reaches lies inside them and within its 64 KB
 *      segment, the nodes reached form a tree of the node table's nodes no deeper than
 *      ASSET_DEEPEST_TREE, every count fits the room the service has for it (a polygon's
 *      vertices, the buffers for the largest model and every node), every vertex number and
 *      texture page exists, every model's radius holds its vertices, and nothing that the
 *      service or the program writes (the buffers, the nodes, the scene, the environment, the
 *      camera matrix) overlaps anything else it reaches.
 * Each returns 0, or the text of the refusal.
 */
#ifndef LUMO3D_ASSET_RULES_H
#define LUMO3D_ASSET_RULES_H

#include "lumo3d.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ASSET_VERSION = 1,
    ASSET_MODEL_HEADER = 112,
    ASSET_SMALL_HEADER = 16,
    ASSET_PLACEMENT = 18,
    ASSET_PAGE_BYTES = 16384,
    ASSET_PALETTE_ENTRIES = 16,
    ASSET_MOST_PAGES = 2048,
    ASSET_DEEPEST_TREE = 100,
    ASSET_FLAG_TWO_STAGE = 1,
    ASSET_FLAG_CLIP_WINDOW = 2
};

#define ASSET_LARGEST_IMAGE 0x80000UL
#define ASSET_LARGEST_MODEL_FILE 0x2000000UL
#define ASSET_OUTSIDE 0xFFFFFFFFUL

/* The model file's header, field by field. */
typedef struct AssetModel {
    lumo3d_u32 file_bytes, image_offset, image_file_bytes, image_memory_bytes;
    lumo3d_u32 relocation_offset, relocation_count, node_table_offset, animation_offset;
    lumo3d_u16 node_count, frame_count, flags, ems_pages;
    lumo3d_u32 scene, environment, camera_matrix;
    lumo3d_s16 projection_scale, depth_offset, near_distance;
    lumo3d_s32 far_distance;
    lumo3d_s16 clip[4], world[3], camera[3];
    lumo3d_s32 camera_position[3];
} AssetModel;

/* The header's fields from its ASSET_MODEL_HEADER little-endian bytes. */
void asset_read_model(const lumo3d_u8* header, AssetModel* model);

/* `got` bytes of a header that should be `size` bytes long and start with the 8 bytes of
   `magic`. */
const char* asset_check_header(const lumo3d_u8* header, unsigned got, const char* magic, unsigned size);
const char* asset_check_model(const AssetModel* model, lumo3d_u32 file_bytes);
/* The texture file's header (its page count) against the pages the model file's textures
   take, and against the file's size. */
const char* asset_check_textures(const lumo3d_u8* header, lumo3d_u32 file_bytes, const AssetModel* model);
/* The palette file's header against the file's size, then its ASSET_PALETTE_ENTRIES x 3 levels
   (red, green, blue). */
const char* asset_check_palette(const lumo3d_u8* header, lumo3d_u32 file_bytes);
const char* asset_check_levels(const lumo3d_u8* levels);

/* The relocation table, entry by entry: `last` starts at 0 and keeps the entry before. Only
   then is the segment the entry names read from the image, for asset_check_segment. */
const char* asset_check_relocation(const AssetModel* model, lumo3d_u32* last, lumo3d_u32 entry);
const char* asset_check_segment(const AssetModel* model, lumo3d_u16 stored_segment);

/* The records in memory, as the program reads them. */
typedef struct AssetImage {
    void* context;
    /* Copies the `count` bytes at image offset `at` to `to` (asked only inside the image). */
    void (*read)(void* context, lumo3d_u32 at, void* to, unsigned count);
    /* The image offset that the far pointer `pointer`, stored at image offset `at`, leads to;
       ASSET_OUTSIDE when it does not lead into the records. */
    lumo3d_u32 (*target)(void* context, lumo3d_u32 at, lumo3d_far pointer);
} AssetImage;

/* What the check of the records needs beside them, of the caller's memory: the node table
   (node_count image offsets), room for node_count offsets more and node_count / 8 + 1 bytes. */
typedef struct AssetWork {
    const lumo3d_u32* nodes;
    lumo3d_u32* sorted_nodes;
    lumo3d_u8* reached;
} AssetWork;

const char* asset_check_records(const AssetModel* model, const AssetImage* image, const AssetWork* work);

#ifdef __cplusplus
}
#endif

#endif
