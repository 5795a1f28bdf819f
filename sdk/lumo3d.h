/*
 * lumo3d.h: the records, function numbers and calls of the LUMO3D resident 3D service, for C
 * programs on the PC-9801 under MS-DOS (C89; also usable from C++).
 *
 * LUMO3D stays resident on interrupt 7Ah. A program calls it with the function number in AX
 * and the far address of the function's parameter block in BX:CX (segment in BX, offset in
 * CX). Nothing comes back in registers: every result goes to memory the far pointers of the
 * block lead to. Function 13 hands over the ServiceEnvironment before anything that draws or
 * rotates by angle.
 *
 * Every record is packed (no padding) and its offsets are checked at compile time below;
 * docs/records.md describes every field. Values are little-endian; 1.0 = 1024 for vector
 * components, matrix elements, sines and cosines. A far pointer is held as lumo3d_far, a
 * 32-bit value with the offset in the low word and the segment in the high word, which is how
 * it lies in memory; LUMO3D_NONE (FFFFFFFFh) marks an absent one in the scene records. In the
 * scene records a count is stored as the index of its last element (-1 = none).
 *
 * The interrupt call (lumo3d_call), the far address of a near object (lumo3d_far_of), copying
 * between far addresses (lumo3d_far_copy), from far memory into a near object and back
 * (lumo3d_far_read, lumo3d_far_write) and reading vector 7Ah (lumo3d_service_vector) are
 * written for each compiler, chosen by its predefined macro:
 *
 *   gcc -m16 (__GNUC__ with __i386__)  inline assembly, tiny model (CS = DS = ES = SS);
 *                                       -m16 has no macro of its own, so gcc's 32-bit x86
 *                                       target is taken to be -m16. This path is compiled and
 *                                       run in lumo3d's own build and tests.
 *   Turbo C, Borland C++ (__TURBOC__)   int86x, segread, movedata from <dos.h> and <string.h>
 *   Microsoft C 6 and later (_MSC_VER)  the same functions, far keyword _far
 *   Open Watcom C, 16-bit (__WATCOMC__) the same functions, far keyword __far
 *
 * The Borland, Microsoft and Watcom paths are written from those compilers' library
 * documentation and have not been compiled here. Any other compiler (LSI C-86, a host build)
 * gets declarations only: the program defines those six functions itself, with the
 * signatures below, and the rest of the header works on top of them.
 */
#ifndef LUMO3D_H
#define LUMO3D_H

#include <limits.h>
#include <stddef.h>

/* Fixed-width integers. */
typedef unsigned char lumo3d_u8;
typedef signed char lumo3d_s8;
typedef unsigned short lumo3d_u16;
typedef signed short lumo3d_s16;
#if UINT_MAX == 0xFFFFFFFFUL
typedef unsigned int lumo3d_u32;
typedef signed int lumo3d_s32;
#else
typedef unsigned long lumo3d_u32;
typedef signed long lumo3d_s32;
#endif

/* Conversions, as C++ writes them in C++ (so that -Wold-style-cast stays quiet there). */
#ifdef __cplusplus
#define LUMO3D_CAST(type, value) (static_cast<type>(value))
#define LUMO3D_UNCONST(pointer) (const_cast<void*>(pointer))
#else
#define LUMO3D_CAST(type, value) ((type)(value))
#define LUMO3D_UNCONST(pointer) ((void*)(pointer))
#endif

/* A real-mode far pointer: offset in the low word, segment in the high word. */
typedef lumo3d_u32 lumo3d_far;

#define LUMO3D_CHECK(name, condition) typedef char lumo3d_check_##name[(condition) ? 1 : -1]
#define LUMO3D_CHECK_OFFSET(record, field, offset) LUMO3D_CHECK(record##_##field, offsetof(record, field) == (offset))

LUMO3D_CHECK(u8, sizeof(lumo3d_u8) == 1);
LUMO3D_CHECK(s8, sizeof(lumo3d_s8) == 1);
LUMO3D_CHECK(u16, sizeof(lumo3d_u16) == 2);
LUMO3D_CHECK(s16, sizeof(lumo3d_s16) == 2);
LUMO3D_CHECK(u32, sizeof(lumo3d_u32) == 4);
LUMO3D_CHECK(s32, sizeof(lumo3d_s32) == 4);

/* The absent far pointer, and a far pointer from its segment and offset. */
#define LUMO3D_NONE 0xFFFFFFFFUL
#define LUMO3D_FAR(segment, offset) \
    ((LUMO3D_CAST(lumo3d_far, LUMO3D_CAST(lumo3d_u16, segment)) << 16) | LUMO3D_CAST(lumo3d_u16, offset))
#define LUMO3D_SEGMENT(pointer) LUMO3D_CAST(lumo3d_u16, LUMO3D_CAST(lumo3d_far, pointer) >> 16)
#define LUMO3D_OFFSET(pointer) LUMO3D_CAST(lumo3d_u16, LUMO3D_CAST(lumo3d_far, pointer) & 0xFFFFu)

/* Interrupt vector, identifier and fixed-point one. */
enum {
    LUMO3D_SERVICE_VECTOR = 0x7A,
    LUMO3D_IDENTIFIER_BYTES = 17, /* "lumo3Dsystem0030" with its terminating zero */
    LUMO3D_ONE = 1024
};

/* Polygon flags. */
enum { LUMO3D_POLYGON_TRANSPARENT = 0x02, LUMO3D_POLYGON_TEXTURED = 0x08 };

/* Selectors of function 7 besides a client routine's far address. */
enum { LUMO3D_FILLER_FLAT = 0, LUMO3D_FILLER_PLANE_OUTLINE = 1 };

/* The function numbers (AX). Numbers not listed do nothing. */
enum Lumo3dFunction {
    LUMO3D_RENDER_SCENE = 0,
    LUMO3D_ROTATE_VECTOR_EULER = 2,
    LUMO3D_ROTATE_LONG_VECTOR_EULER = 3,
    LUMO3D_TRANSFORM_VECTOR = 4,
    LUMO3D_TRANSFORM_LONG_VECTOR = 5,
    LUMO3D_ROTATE_VECTOR_ABOUT_AXIS = 6,
    LUMO3D_SET_POLYGON_FILLER = 7,
    LUMO3D_SET_REFERENCE_DIRECTION = 8,
    LUMO3D_SET_DEPTH_LIMITS = 9,
    LUMO3D_SET_DRAWING_MODE = 10,
    LUMO3D_MAKE_DIRECTION = 11,
    LUMO3D_MAKE_ROTATION_MATRIX = 12,
    LUMO3D_SET_ENVIRONMENT = 13,
    LUMO3D_START_GRAPHICS = 14,
    LUMO3D_CLEAR_PLANES = 15,
    LUMO3D_SET_DRAW_PAGE = 16,
    LUMO3D_SET_DISPLAY_PAGE = 17,
    LUMO3D_SET_PALETTE_ENTRY = 18,
    LUMO3D_SET_CLIP_WINDOW = 19,
    LUMO3D_STOP_GRAPHICS = 20,
    LUMO3D_PLOT_PLANE_POINT = 21,
    LUMO3D_FILL_FLAT_POLYGON = 22,
    LUMO3D_INVERT_MATRIX = 30,
    LUMO3D_NORMALIZE_VECTOR = 32,
    LUMO3D_DRAW_PLANE_LINE_TILED = 33,
    LUMO3D_ORTHONORMALIZE_MATRIX = 34,
    LUMO3D_SET_PROJECTION = 35,
    LUMO3D_SET_OUTLINE_LIST = 36,
    LUMO3D_TRANSFORM_SCENE_CAMERA = 50,
    LUMO3D_TRANSFORM_FROM_NODE = 51,
    LUMO3D_TRANSFORM_SCENE_TWO_STAGE = 52,
    LUMO3D_SET_SPAN_PATTERN = 60,
    LUMO3D_DRAW_MODEL = 70,
    LUMO3D_DRAW_NODE = 71,
    LUMO3D_FILL_PLANE_RECTANGLE = 72,
    LUMO3D_FILL_PLANE_GRADIENT = 73,
    LUMO3D_ROTATE_VECTOR_PAIR_ABOUT_AXIS = 74,
    LUMO3D_TRANSFER_FRAME = 100,
    LUMO3D_CLEAR_FRAME = 101,
    LUMO3D_FILL_TEXTURED_POLYGON = 102
};

#if defined(__GNUC__) || defined(__WATCOMC__)
#pragma pack(push, 1)
#elif defined(_MSC_VER)
#pragma pack(1)
#elif defined(__TURBOC__)
#pragma option -a-
#endif

/* A far pointer as an element of the list that follows a Scene or SceneNode. Being packed,
   it keeps the list right after the record in a program's own struct, whatever the compiler
   aligns a lumo3d_far to: struct { Scene scene; FarPointer roots[2]; }. */
typedef struct FarPointer {
    lumo3d_far at;
} FarPointer;

/* Vectors and matrices. Matrix3 is row-major: element (r, c) is m[3 r + c]. */
typedef struct Vector3 {
    lumo3d_s16 x, y, z;
} Vector3;

typedef struct LongVector3 {
    lumo3d_s32 x, y, z;
} LongVector3;

typedef struct Matrix3 {
    lumo3d_s16 m[9];
} Matrix3;

/* Function 13: the tables and work buffers the service keeps far pointers to. */
typedef struct ServiceEnvironment {
    lumo3d_far view_vertex_buffer;    /* LongVector3 per vertex of the largest model */
    lumo3d_far polygon_point_buffer;  /* LongVector3 per polygon */
    lumo3d_far polygon_normal_buffer; /* Vector3 per polygon */
    lumo3d_far sine_table;            /* 360 lumo3d_s16, 1.0 = 1024 */
    lumo3d_far cosine_table;          /* 360 lumo3d_s16 */
    lumo3d_far reserved_20;
    lumo3d_far reserved_24;
    lumo3d_far node_key_buffer;      /* lumo3d_s32 per node that passes culling */
    lumo3d_far node_list_buffer;     /* lumo3d_far per node, parallel to the keys */
    lumo3d_far polygon_key_buffer;   /* lumo3d_s32 per visible polygon */
    lumo3d_far polygon_index_buffer; /* lumo3d_s16 per visible polygon */
    lumo3d_s16 reserved_44;
    lumo3d_far frame_buffer;   /* 64000 bytes: 320 x 200, rows from the top */
    lumo3d_far texture_window; /* the expanded-memory page frame, physical pages 0 to 3 */
    lumo3d_s16 texture_handle; /* expanded-memory handle of the textures */
} ServiceEnvironment;

/* Scene: 50 bytes, then last_root + 1 FarPointer to the root SceneNodes. */
typedef struct Scene {
    LongVector3 camera_position;
    Matrix3 view_rotation;
    Matrix3 world_rotation; /* applied to the roots before the camera (function 52) */
    lumo3d_s16 last_root;
} Scene;

/* SceneNode: 128 bytes, then last_child + 1 FarPointer to the child SceneNodes. */
typedef struct SceneNode {
    lumo3d_far reserved;
    LongVector3 local_position; /* in the parent's axes (a root's: the world's) */
    LongVector3 view_position;  /* written by functions 50 to 52 */
    Matrix3 local_rotation;
    Matrix3 view_rotation; /* written by functions 50 to 52 */
    LongVector3 centre_offset;
    LongVector3 view_centre_offset; /* written by function 52 */
    lumo3d_far draw_gate;           /* function 0 draws the node only while LUMO3D_NONE */
    lumo3d_s16 depth_sort;
    lumo3d_s16 last_model; /* 0 to 2; -1 = none */
    lumo3d_far models[3];  /* Model; the first is also the culling model */
    Vector3 model_offsets[3];
    lumo3d_s16 last_child;
} SceneNode;

/* Model: 18 bytes. */
typedef struct Model {
    lumo3d_s32 radius;
    lumo3d_s16 depth_sort; /* 0 = polygons in array order, else far to near */
    lumo3d_s16 last_vertex;
    lumo3d_s16 last_polygon;
    lumo3d_far vertices; /* last_vertex + 1 Vector3 */
    lumo3d_far polygons; /* last_polygon + 1 Polygon */
} Model;

typedef struct TexCoord {
    lumo3d_u8 u, v;
} TexCoord;

/* Polygon: 35 bytes. A flat polygon may continue vertex_numbers over texture and texcoords,
   to ten vertices. */
typedef struct Polygon {
    lumo3d_s8 colour;
    lumo3d_u8 flags;       /* LUMO3D_POLYGON_TEXTURED, LUMO3D_POLYGON_TRANSPARENT */
    lumo3d_s8 last_vertex; /* vertex count - 1 */
    lumo3d_s16 vertex_numbers[4];
    lumo3d_far texture; /* TextureDescriptor */
    TexCoord texcoords[4];
    Vector3 reference_point;
    Vector3 normal;
} Polygon;

/* TextureDescriptor: 6 bytes. */
typedef struct TextureDescriptor {
    lumo3d_s16 row_length_minus_one;
    lumo3d_s16 reserved;
    lumo3d_s16 first_page; /* logical page of the texture's first 16 KB */
} TextureDescriptor;

/* ScreenPolygon: 6 bytes, then vertex_count ScreenPoints (640 x 400 units, y up, from the
   centre of the clip window). */
typedef struct ScreenPoint {
    lumo3d_s16 x, y;
} ScreenPoint;

typedef struct ScreenPolygon {
    lumo3d_u8 reserved[4];
    lumo3d_s16 vertex_count;
} ScreenPolygon;

/* TexCoordList: 3 bytes, then one TexCoord per vertex of the ScreenPolygon. */
typedef struct TexCoordList {
    lumo3d_u8 reserved[3];
} TexCoordList;

/* DitherColour: 16 bytes, the dither level (0 to 16) of planes 0 to 3, then the complement
   levels. */
typedef struct DitherColour {
    lumo3d_s16 level[4];
    lumo3d_s16 complement_level[4];
} DitherColour;

/* Function 73: the eight levels of a gradient. */
typedef struct GradientLevels {
    lumo3d_s16 level[8];
} GradientLevels;

/* OutlineList: 2 bytes, then last_entry + 1 OutlineEntry (drawing modes 1 to 4). */
typedef struct OutlineEntry {
    lumo3d_s16 polygon_number;
    lumo3d_s16 last_point;
    ScreenPoint points[5];
} OutlineEntry;

typedef struct OutlineList {
    lumo3d_s16 last_entry;
} OutlineList;

/* The parameter blocks, one per layout; the functions that read each are named. */

/* 0, 50, 52 */
typedef struct SceneBlock {
    lumo3d_far scene;
} SceneBlock;

/* 2, 3 */
typedef struct EulerRotationBlock {
    lumo3d_far source;
    lumo3d_far destination;
    lumo3d_s16 about_x, about_y, about_z;
} EulerRotationBlock;

/* 4, 5 */
typedef struct TransformBlock {
    lumo3d_far source;
    lumo3d_far destination;
    lumo3d_far matrix;
} TransformBlock;

/* 6 */
typedef struct AxisRotationBlock {
    lumo3d_far source;
    lumo3d_far destination;
    lumo3d_far axis;
    lumo3d_s16 angle;
} AxisRotationBlock;

/* 7 */
typedef struct FillerBlock {
    lumo3d_u32 selector;
} FillerBlock;

/* 8 */
typedef struct DirectionBlock {
    lumo3d_far direction;
} DirectionBlock;

/* 9 */
typedef struct DepthLimitsBlock {
    lumo3d_s16 near_distance;
    lumo3d_s32 far_distance;
} DepthLimitsBlock;

/* 10 */
typedef struct DrawingModeBlock {
    lumo3d_s16 mode;
} DrawingModeBlock;

/* 11, 12 */
typedef struct AnglesBlock {
    lumo3d_far result;
    lumo3d_s16 about_x, about_y, about_z;
} AnglesBlock;

/* 13 */
typedef struct EnvironmentBlock {
    lumo3d_far environment;
} EnvironmentBlock;

/* 16, 17: only the low byte is read. */
typedef struct PageBlock {
    lumo3d_u16 page;
} PageBlock;

/* 18: only the low byte of each word is read. */
typedef struct PaletteBlock {
    lumo3d_u16 number, red, green, blue;
} PaletteBlock;

/* 19 */
typedef struct ClipWindowBlock {
    lumo3d_s16 x_a, y_a, x_b, y_b;
} ClipWindowBlock;

/* 21 */
typedef struct PointBlock {
    lumo3d_s16 x, y;
} PointBlock;

/* 22 */
typedef struct FlatPolygonBlock {
    lumo3d_far polygon; /* ScreenPolygon */
    lumo3d_far colour;  /* one byte */
} FlatPolygonBlock;

/* 30, 32 */
typedef struct SourceDestinationBlock {
    lumo3d_far source;
    lumo3d_far destination;
} SourceDestinationBlock;

/* 33 */
typedef struct TiledLineBlock {
    lumo3d_s16 x0, y0, x1, y1;
    lumo3d_u16 tile[4];
} TiledLineBlock;

/* 34 */
typedef struct OrthonormalizeBlock {
    lumo3d_far source;
    lumo3d_far destination;
    lumo3d_s16 mode;
} OrthonormalizeBlock;

/* 35 */
typedef struct ProjectionBlock {
    lumo3d_s16 projection_scale;
    lumo3d_s16 depth_offset;
} ProjectionBlock;

/* 36 */
typedef struct OutlineListBlock {
    lumo3d_far list;
} OutlineListBlock;

/* 51 (the viewer), 71 */
typedef struct NodeBlock {
    lumo3d_far node;
} NodeBlock;

/* 60 */
typedef struct PatternBlock {
    lumo3d_u16 pattern;
} PatternBlock;

/* 70 */
typedef struct ModelBlock {
    lumo3d_far model;
} ModelBlock;

/* 72 */
typedef struct RectangleBlock {
    lumo3d_s16 x_a, y_a, x_b, y_b;
    lumo3d_far colour; /* DitherColour, or 0 */
} RectangleBlock;

/* 73 */
typedef struct GradientBlock {
    lumo3d_far polygon; /* ScreenPolygon of 3 or 4 vertices */
    lumo3d_far levels;  /* GradientLevels */
} GradientBlock;

/* 74 */
typedef struct VectorPairRotationBlock {
    lumo3d_far first;
    lumo3d_far second;
    lumo3d_far axis;
    lumo3d_s16 angle;
} VectorPairRotationBlock;

/* 102 */
typedef struct TexturedPolygonBlock {
    lumo3d_far descriptor; /* TextureDescriptor */
    lumo3d_far polygon;    /* ScreenPolygon */
    lumo3d_far tex_coords; /* TexCoordList */
} TexturedPolygonBlock;

#if defined(__GNUC__) || defined(__WATCOMC__)
#pragma pack(pop)
#elif defined(_MSC_VER)
#pragma pack()
#endif

LUMO3D_CHECK(FarPointer, sizeof(FarPointer) == 4);
LUMO3D_CHECK(Vector3, sizeof(Vector3) == 6);
LUMO3D_CHECK(LongVector3, sizeof(LongVector3) == 12);
LUMO3D_CHECK(Matrix3, sizeof(Matrix3) == 18);

LUMO3D_CHECK(ServiceEnvironment, sizeof(ServiceEnvironment) == 56);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, view_vertex_buffer, 0);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, polygon_point_buffer, 4);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, polygon_normal_buffer, 8);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, sine_table, 12);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, cosine_table, 16);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, reserved_20, 20);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, reserved_24, 24);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, node_key_buffer, 28);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, node_list_buffer, 32);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, polygon_key_buffer, 36);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, polygon_index_buffer, 40);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, reserved_44, 44);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, frame_buffer, 46);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, texture_window, 50);
LUMO3D_CHECK_OFFSET(ServiceEnvironment, texture_handle, 54);

LUMO3D_CHECK(Scene, sizeof(Scene) == 50);
LUMO3D_CHECK_OFFSET(Scene, camera_position, 0);
LUMO3D_CHECK_OFFSET(Scene, view_rotation, 12);
LUMO3D_CHECK_OFFSET(Scene, world_rotation, 30);
LUMO3D_CHECK_OFFSET(Scene, last_root, 48);

LUMO3D_CHECK(SceneNode, sizeof(SceneNode) == 128);
LUMO3D_CHECK_OFFSET(SceneNode, reserved, 0);
LUMO3D_CHECK_OFFSET(SceneNode, local_position, 4);
LUMO3D_CHECK_OFFSET(SceneNode, view_position, 16);
LUMO3D_CHECK_OFFSET(SceneNode, local_rotation, 28);
LUMO3D_CHECK_OFFSET(SceneNode, view_rotation, 46);
LUMO3D_CHECK_OFFSET(SceneNode, centre_offset, 64);
LUMO3D_CHECK_OFFSET(SceneNode, view_centre_offset, 76);
LUMO3D_CHECK_OFFSET(SceneNode, draw_gate, 88);
LUMO3D_CHECK_OFFSET(SceneNode, depth_sort, 92);
LUMO3D_CHECK_OFFSET(SceneNode, last_model, 94);
LUMO3D_CHECK_OFFSET(SceneNode, models, 96);
LUMO3D_CHECK_OFFSET(SceneNode, model_offsets, 108);
LUMO3D_CHECK_OFFSET(SceneNode, last_child, 126);

LUMO3D_CHECK(Model, sizeof(Model) == 18);
LUMO3D_CHECK_OFFSET(Model, radius, 0);
LUMO3D_CHECK_OFFSET(Model, depth_sort, 4);
LUMO3D_CHECK_OFFSET(Model, last_vertex, 6);
LUMO3D_CHECK_OFFSET(Model, last_polygon, 8);
LUMO3D_CHECK_OFFSET(Model, vertices, 10);
LUMO3D_CHECK_OFFSET(Model, polygons, 14);

LUMO3D_CHECK(Polygon, sizeof(Polygon) == 35);
LUMO3D_CHECK_OFFSET(Polygon, colour, 0);
LUMO3D_CHECK_OFFSET(Polygon, flags, 1);
LUMO3D_CHECK_OFFSET(Polygon, last_vertex, 2);
LUMO3D_CHECK_OFFSET(Polygon, vertex_numbers, 3);
LUMO3D_CHECK_OFFSET(Polygon, texture, 11);
LUMO3D_CHECK_OFFSET(Polygon, texcoords, 15);
LUMO3D_CHECK_OFFSET(Polygon, reference_point, 23);
LUMO3D_CHECK_OFFSET(Polygon, normal, 29);

LUMO3D_CHECK(TextureDescriptor, sizeof(TextureDescriptor) == 6);
LUMO3D_CHECK_OFFSET(TextureDescriptor, row_length_minus_one, 0);
LUMO3D_CHECK_OFFSET(TextureDescriptor, reserved, 2);
LUMO3D_CHECK_OFFSET(TextureDescriptor, first_page, 4);

LUMO3D_CHECK(ScreenPoint, sizeof(ScreenPoint) == 4);
LUMO3D_CHECK(ScreenPolygon, sizeof(ScreenPolygon) == 6);
LUMO3D_CHECK_OFFSET(ScreenPolygon, vertex_count, 4);
LUMO3D_CHECK(TexCoordList, sizeof(TexCoordList) == 3);

LUMO3D_CHECK(DitherColour, sizeof(DitherColour) == 16);
LUMO3D_CHECK_OFFSET(DitherColour, level, 0);
LUMO3D_CHECK_OFFSET(DitherColour, complement_level, 8);
LUMO3D_CHECK(GradientLevels, sizeof(GradientLevels) == 16);

LUMO3D_CHECK(OutlineList, sizeof(OutlineList) == 2);
LUMO3D_CHECK(OutlineEntry, sizeof(OutlineEntry) == 24);
LUMO3D_CHECK_OFFSET(OutlineEntry, polygon_number, 0);
LUMO3D_CHECK_OFFSET(OutlineEntry, last_point, 2);
LUMO3D_CHECK_OFFSET(OutlineEntry, points, 4);

LUMO3D_CHECK(SceneBlock, sizeof(SceneBlock) == 4);
LUMO3D_CHECK(EulerRotationBlock, sizeof(EulerRotationBlock) == 14);
LUMO3D_CHECK_OFFSET(EulerRotationBlock, destination, 4);
LUMO3D_CHECK_OFFSET(EulerRotationBlock, about_x, 8);
LUMO3D_CHECK_OFFSET(EulerRotationBlock, about_z, 12);
LUMO3D_CHECK(TransformBlock, sizeof(TransformBlock) == 12);
LUMO3D_CHECK_OFFSET(TransformBlock, matrix, 8);
LUMO3D_CHECK(AxisRotationBlock, sizeof(AxisRotationBlock) == 14);
LUMO3D_CHECK_OFFSET(AxisRotationBlock, axis, 8);
LUMO3D_CHECK_OFFSET(AxisRotationBlock, angle, 12);
LUMO3D_CHECK(FillerBlock, sizeof(FillerBlock) == 4);
LUMO3D_CHECK(DirectionBlock, sizeof(DirectionBlock) == 4);
LUMO3D_CHECK(DepthLimitsBlock, sizeof(DepthLimitsBlock) == 6);
LUMO3D_CHECK_OFFSET(DepthLimitsBlock, far_distance, 2);
LUMO3D_CHECK(DrawingModeBlock, sizeof(DrawingModeBlock) == 2);
LUMO3D_CHECK(AnglesBlock, sizeof(AnglesBlock) == 10);
LUMO3D_CHECK_OFFSET(AnglesBlock, about_x, 4);
LUMO3D_CHECK_OFFSET(AnglesBlock, about_z, 8);
LUMO3D_CHECK(EnvironmentBlock, sizeof(EnvironmentBlock) == 4);
LUMO3D_CHECK(PageBlock, sizeof(PageBlock) == 2);
LUMO3D_CHECK(PaletteBlock, sizeof(PaletteBlock) == 8);
LUMO3D_CHECK_OFFSET(PaletteBlock, red, 2);
LUMO3D_CHECK_OFFSET(PaletteBlock, blue, 6);
LUMO3D_CHECK(ClipWindowBlock, sizeof(ClipWindowBlock) == 8);
LUMO3D_CHECK(PointBlock, sizeof(PointBlock) == 4);
LUMO3D_CHECK(FlatPolygonBlock, sizeof(FlatPolygonBlock) == 8);
LUMO3D_CHECK(SourceDestinationBlock, sizeof(SourceDestinationBlock) == 8);
LUMO3D_CHECK(TiledLineBlock, sizeof(TiledLineBlock) == 16);
LUMO3D_CHECK_OFFSET(TiledLineBlock, tile, 8);
LUMO3D_CHECK(OrthonormalizeBlock, sizeof(OrthonormalizeBlock) == 10);
LUMO3D_CHECK_OFFSET(OrthonormalizeBlock, mode, 8);
LUMO3D_CHECK(ProjectionBlock, sizeof(ProjectionBlock) == 4);
LUMO3D_CHECK(OutlineListBlock, sizeof(OutlineListBlock) == 4);
LUMO3D_CHECK(NodeBlock, sizeof(NodeBlock) == 4);
LUMO3D_CHECK(PatternBlock, sizeof(PatternBlock) == 2);
LUMO3D_CHECK(ModelBlock, sizeof(ModelBlock) == 4);
LUMO3D_CHECK(RectangleBlock, sizeof(RectangleBlock) == 12);
LUMO3D_CHECK_OFFSET(RectangleBlock, colour, 8);
LUMO3D_CHECK(GradientBlock, sizeof(GradientBlock) == 8);
LUMO3D_CHECK(VectorPairRotationBlock, sizeof(VectorPairRotationBlock) == 14);
LUMO3D_CHECK_OFFSET(VectorPairRotationBlock, angle, 12);
LUMO3D_CHECK(TexturedPolygonBlock, sizeof(TexturedPolygonBlock) == 12);
LUMO3D_CHECK_OFFSET(TexturedPolygonBlock, tex_coords, 8);

/* The compiler's own part: the interrupt call, far addresses and vector 7Ah. */

#if defined(__cplusplus)
#define LUMO3D_INLINE inline
#elif defined(__GNUC__)
#define LUMO3D_INLINE __inline__
#else
#define LUMO3D_INLINE
#endif

#if defined(__GNUC__) && defined(__i386__)

/* gcc -m16, tiny model: every near pointer is an offset in DS (= SS). The service keeps the
   16-bit registers but not the upper halves of the 32-bit ones, FS or GS, which gcc's code
   uses or may use: the call keeps them itself. */

/* The pointer goes through the assembly, so that gcc takes the object as reachable by the
   service from then on (a cast alone would not tell it). */
static LUMO3D_INLINE lumo3d_far lumo3d_far_of(const void* near_object) {
    lumo3d_u16 segment;
    lumo3d_u32 offset;
    __asm__ __volatile__("movw %%ds, %0" : "=r"(segment), "=r"(offset) : "1"(LUMO3D_UNCONST(near_object)) : "memory");
    return LUMO3D_FAR(segment, offset);
}

static LUMO3D_INLINE void lumo3d_call(lumo3d_u16 function, void* block, unsigned size) {
    lumo3d_u16 segment;
    (void)size;
    __asm__("movw %%ds, %0" : "=r"(segment));
    __asm__ __volatile__(
        "pushal\n\t"
        "pushw %%fs\n\t"
        "pushw %%gs\n\t"
        "int $0x7a\n\t"
        "popw %%gs\n\t"
        "popw %%fs\n\t"
        "popal"
        :
        : "a"(function), "b"(segment), "c"(block) /* CX: the low half of the near pointer */
        : "memory", "cc");
}

static LUMO3D_INLINE void lumo3d_far_copy(lumo3d_far to, lumo3d_far from, lumo3d_u16 count) {
    lumo3d_u16 to_offset = LUMO3D_OFFSET(to), from_offset = LUMO3D_OFFSET(from);
    __asm__ __volatile__(
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "movw %w4, %%ds\n\t"
        "cld\n\t"
        "rep movsb\n\t"
        "popw %%es\n\t"
        "popw %%ds"
        : "+c"(count), "+D"(to_offset), "+S"(from_offset)
        : "r"(LUMO3D_SEGMENT(to)), "r"(LUMO3D_SEGMENT(from))
        : "memory", "cc");
}

static LUMO3D_INLINE lumo3d_far lumo3d_service_vector(void) {
    lumo3d_u16 segment, offset;
    __asm__ __volatile__(
        "pushw %%es\n\t"
        "int $0x21\n\t"
        "movw %%es, %0\n\t"
        "popw %%es"
        : "=r"(segment), "=b"(offset)
        : "a"(LUMO3D_CAST(lumo3d_u16, 0x3500u | LUMO3D_SERVICE_VECTOR))
        : "cc");
    return LUMO3D_FAR(segment, offset);
}

#elif defined(__TURBOC__) || defined(_MSC_VER) || defined(__WATCOMC__)

/* Borland, Microsoft and Watcom C: int86x, segread and movedata. Not compiled here. */

#include <dos.h>
#include <string.h>

#if defined(__TURBOC__)
#define LUMO3D_FAR_KEYWORD far
#elif defined(_MSC_VER)
#define LUMO3D_FAR_KEYWORD _far
#else
#define LUMO3D_FAR_KEYWORD __far
#endif

static LUMO3D_INLINE lumo3d_far lumo3d_far_of(const void* near_object) {
    const void LUMO3D_FAR_KEYWORD* p = (const void LUMO3D_FAR_KEYWORD*)near_object;
    return LUMO3D_FAR(FP_SEG(p), FP_OFF(p));
}

static LUMO3D_INLINE void lumo3d_call(lumo3d_u16 function, void* block, unsigned size) {
    union REGS r;
    struct SREGS s;
    lumo3d_far at = lumo3d_far_of(block);
    (void)size;
    segread(&s);
    r.x.ax = function;
    r.x.bx = LUMO3D_SEGMENT(at);
    r.x.cx = LUMO3D_OFFSET(at);
    int86x(LUMO3D_SERVICE_VECTOR, &r, &r, &s);
}

static LUMO3D_INLINE void lumo3d_far_copy(lumo3d_far to, lumo3d_far from, lumo3d_u16 count) {
    movedata(LUMO3D_SEGMENT(from), LUMO3D_OFFSET(from), LUMO3D_SEGMENT(to), LUMO3D_OFFSET(to), count);
}

static LUMO3D_INLINE lumo3d_far lumo3d_service_vector(void) {
    union REGS r;
    struct SREGS s;
    segread(&s);
    r.x.ax = 0x3500u | LUMO3D_SERVICE_VECTOR;
    int86x(0x21, &r, &r, &s);
    return LUMO3D_FAR(s.es, r.x.bx);
}

#else

/* Any other compiler: the program defines these six. lumo3d_call raises interrupt 7Ah with
   AX = function and BX:CX = the far address of the `size` bytes at `block`. */
#define LUMO3D_OWN_PRIMITIVES
#ifdef __cplusplus
extern "C" {
#endif
lumo3d_far lumo3d_far_of(const void* near_object);
void lumo3d_call(lumo3d_u16 function, void* block, unsigned size);
void lumo3d_far_copy(lumo3d_far to, lumo3d_far from, lumo3d_u16 count);
void lumo3d_far_read(void* to, lumo3d_far from, lumo3d_u16 count);
void lumo3d_far_write(lumo3d_far to, const void* from, lumo3d_u16 count);
lumo3d_far lumo3d_service_vector(void);
#ifdef __cplusplus
}
#endif

#endif

#ifndef LUMO3D_OWN_PRIMITIVES
static LUMO3D_INLINE void lumo3d_far_read(void* to, lumo3d_far from, lumo3d_u16 count) {
    lumo3d_far_copy(lumo3d_far_of(to), from, count);
}

static LUMO3D_INLINE void lumo3d_far_write(lumo3d_far to, const void* from, lumo3d_u16 count) {
    lumo3d_far_copy(to, lumo3d_far_of(from), count);
}
#endif

/* Whether LUMO3D is resident: its identifier lies at the start of a paragraph within 64 KB
   above the segment of vector 7Ah (the resident's data segment). Returns the identifier's far
   address, or 0. The identifier is compared in two parts, so that this program's own copy of
   the text is never taken for the resident's. */
static LUMO3D_INLINE lumo3d_far lumo3d_find_resident(void) {
    static const char head[] = "lumo3D";
    static const char tail[] = "system0030";
    const lumo3d_far vector = lumo3d_service_vector();
    char seen[LUMO3D_IDENTIFIER_BYTES];
    lumo3d_u16 paragraph;
    for (paragraph = 0; paragraph < 0x1000u; ++paragraph) {
        const lumo3d_far at = LUMO3D_FAR(LUMO3D_SEGMENT(vector) + paragraph, 0);
        unsigned i;
        int same = 1;
        lumo3d_far_read(seen, at, 1);
        if (seen[0] != head[0]) {
            continue;
        }
        lumo3d_far_read(seen, at, LUMO3D_IDENTIFIER_BYTES);
        for (i = 0; i < sizeof head - 1; ++i) {
            same = same && seen[i] == head[i];
        }
        for (i = 0; i < sizeof tail; ++i) {
            same = same && seen[sizeof head - 1 + i] == tail[i];
        }
        if (same) {
            return at;
        }
    }
    return 0;
}

/* One call per function. Far pointers in; the results go where they lead. */

static LUMO3D_INLINE void lumo3d_scene_call(lumo3d_u16 function, lumo3d_far scene) {
    SceneBlock b;
    b.scene = scene;
    lumo3d_call(function, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_render_scene(lumo3d_far scene) {
    lumo3d_scene_call(LUMO3D_RENDER_SCENE, scene);
}

static LUMO3D_INLINE void lumo3d_euler_call(lumo3d_u16 function, lumo3d_far source, lumo3d_far destination,
                                            lumo3d_s16 about_x, lumo3d_s16 about_y, lumo3d_s16 about_z) {
    EulerRotationBlock b;
    b.source = source;
    b.destination = destination;
    b.about_x = about_x;
    b.about_y = about_y;
    b.about_z = about_z;
    lumo3d_call(function, &b, sizeof b);
}

/* Vector3 source to Vector3 destination. */
static LUMO3D_INLINE void lumo3d_rotate_vector_euler(lumo3d_far source, lumo3d_far destination, lumo3d_s16 about_x,
                                                     lumo3d_s16 about_y, lumo3d_s16 about_z) {
    lumo3d_euler_call(LUMO3D_ROTATE_VECTOR_EULER, source, destination, about_x, about_y, about_z);
}

/* LongVector3 source to LongVector3 destination. */
static LUMO3D_INLINE void lumo3d_rotate_long_vector_euler(lumo3d_far source, lumo3d_far destination, lumo3d_s16 about_x,
                                                          lumo3d_s16 about_y, lumo3d_s16 about_z) {
    lumo3d_euler_call(LUMO3D_ROTATE_LONG_VECTOR_EULER, source, destination, about_x, about_y, about_z);
}

static LUMO3D_INLINE void lumo3d_transform_call(lumo3d_u16 function, lumo3d_far source, lumo3d_far destination,
                                                lumo3d_far matrix) {
    TransformBlock b;
    b.source = source;
    b.destination = destination;
    b.matrix = matrix;
    lumo3d_call(function, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_transform_vector(lumo3d_far source, lumo3d_far destination, lumo3d_far matrix) {
    lumo3d_transform_call(LUMO3D_TRANSFORM_VECTOR, source, destination, matrix);
}

static LUMO3D_INLINE void lumo3d_transform_long_vector(lumo3d_far source, lumo3d_far destination, lumo3d_far matrix) {
    lumo3d_transform_call(LUMO3D_TRANSFORM_LONG_VECTOR, source, destination, matrix);
}

static LUMO3D_INLINE void lumo3d_rotate_vector_about_axis(lumo3d_far source, lumo3d_far destination, lumo3d_far axis,
                                                          lumo3d_s16 angle) {
    AxisRotationBlock b;
    b.source = source;
    b.destination = destination;
    b.axis = axis;
    b.angle = angle;
    lumo3d_call(LUMO3D_ROTATE_VECTOR_ABOUT_AXIS, &b, sizeof b);
}

/* LUMO3D_FILLER_FLAT, LUMO3D_FILLER_PLANE_OUTLINE, or the far address of a routine. */
static LUMO3D_INLINE void lumo3d_set_polygon_filler(lumo3d_u32 selector) {
    FillerBlock b;
    b.selector = selector;
    lumo3d_call(LUMO3D_SET_POLYGON_FILLER, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_set_reference_direction(lumo3d_far direction) {
    DirectionBlock b;
    b.direction = direction;
    lumo3d_call(LUMO3D_SET_REFERENCE_DIRECTION, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_set_depth_limits(lumo3d_s16 near_distance, lumo3d_s32 far_distance) {
    DepthLimitsBlock b;
    b.near_distance = near_distance;
    b.far_distance = far_distance;
    lumo3d_call(LUMO3D_SET_DEPTH_LIMITS, &b, sizeof b);
}

/* 1 to 4 record outlines (function 36 gives the list); anything else draws. */
static LUMO3D_INLINE void lumo3d_set_drawing_mode(lumo3d_s16 mode) {
    DrawingModeBlock b;
    b.mode = mode;
    lumo3d_call(LUMO3D_SET_DRAWING_MODE, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_angles_call(lumo3d_u16 function, lumo3d_far result, lumo3d_s16 about_x,
                                             lumo3d_s16 about_y, lumo3d_s16 about_z) {
    AnglesBlock b;
    b.result = result;
    b.about_x = about_x;
    b.about_y = about_y;
    b.about_z = about_z;
    lumo3d_call(function, &b, sizeof b);
}

/* Vector3 result: (0, 0, 1024) turned by the angles. */
static LUMO3D_INLINE void lumo3d_make_direction(lumo3d_far result, lumo3d_s16 about_x, lumo3d_s16 about_y,
                                                lumo3d_s16 about_z) {
    lumo3d_angles_call(LUMO3D_MAKE_DIRECTION, result, about_x, about_y, about_z);
}

/* Matrix3 result: the unit axes turned by the angles. */
static LUMO3D_INLINE void lumo3d_make_rotation_matrix(lumo3d_far result, lumo3d_s16 about_x, lumo3d_s16 about_y,
                                                      lumo3d_s16 about_z) {
    lumo3d_angles_call(LUMO3D_MAKE_ROTATION_MATRIX, result, about_x, about_y, about_z);
}

static LUMO3D_INLINE void lumo3d_set_environment(lumo3d_far environment) {
    EnvironmentBlock b;
    b.environment = environment;
    lumo3d_call(LUMO3D_SET_ENVIRONMENT, &b, sizeof b);
}

/* The functions without a block. */
static LUMO3D_INLINE void lumo3d_plain_call(lumo3d_u16 function) {
    lumo3d_u16 nothing = 0;
    lumo3d_call(function, &nothing, 0);
}

static LUMO3D_INLINE void lumo3d_start_graphics(void) {
    lumo3d_plain_call(LUMO3D_START_GRAPHICS);
}

static LUMO3D_INLINE void lumo3d_clear_planes(void) {
    lumo3d_plain_call(LUMO3D_CLEAR_PLANES);
}

static LUMO3D_INLINE void lumo3d_page_call(lumo3d_u16 function, lumo3d_u8 page) {
    PageBlock b;
    b.page = page;
    lumo3d_call(function, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_set_draw_page(lumo3d_u8 page) {
    lumo3d_page_call(LUMO3D_SET_DRAW_PAGE, page);
}

static LUMO3D_INLINE void lumo3d_set_display_page(lumo3d_u8 page) {
    lumo3d_page_call(LUMO3D_SET_DISPLAY_PAGE, page);
}

static LUMO3D_INLINE void lumo3d_set_palette_entry(lumo3d_u8 number, lumo3d_u8 red, lumo3d_u8 green, lumo3d_u8 blue) {
    PaletteBlock b;
    b.number = number;
    b.red = red;
    b.green = green;
    b.blue = blue;
    lumo3d_call(LUMO3D_SET_PALETTE_ENTRY, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_set_clip_window(lumo3d_s16 x_a, lumo3d_s16 y_a, lumo3d_s16 x_b, lumo3d_s16 y_b) {
    ClipWindowBlock b;
    b.x_a = x_a;
    b.y_a = y_a;
    b.x_b = x_b;
    b.y_b = y_b;
    lumo3d_call(LUMO3D_SET_CLIP_WINDOW, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_stop_graphics(void) {
    lumo3d_plain_call(LUMO3D_STOP_GRAPHICS);
}

static LUMO3D_INLINE void lumo3d_plot_plane_point(lumo3d_s16 x, lumo3d_s16 y) {
    PointBlock b;
    b.x = x;
    b.y = y;
    lumo3d_call(LUMO3D_PLOT_PLANE_POINT, &b, sizeof b);
}

/* ScreenPolygon into the frame buffer, in the colour of the byte `colour` leads to. */
static LUMO3D_INLINE void lumo3d_fill_flat_polygon(lumo3d_far polygon, lumo3d_far colour) {
    FlatPolygonBlock b;
    b.polygon = polygon;
    b.colour = colour;
    lumo3d_call(LUMO3D_FILL_FLAT_POLYGON, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_source_destination_call(lumo3d_u16 function, lumo3d_far source,
                                                         lumo3d_far destination) {
    SourceDestinationBlock b;
    b.source = source;
    b.destination = destination;
    lumo3d_call(function, &b, sizeof b);
}

/* Matrix3 source to Matrix3 destination. */
static LUMO3D_INLINE void lumo3d_invert_matrix(lumo3d_far source, lumo3d_far destination) {
    lumo3d_source_destination_call(LUMO3D_INVERT_MATRIX, source, destination);
}

/* Vector3 source to Vector3 destination of length 1024. */
static LUMO3D_INLINE void lumo3d_normalize_vector(lumo3d_far source, lumo3d_far destination) {
    lumo3d_source_destination_call(LUMO3D_NORMALIZE_VECTOR, source, destination);
}

static LUMO3D_INLINE void lumo3d_draw_plane_line_tiled(lumo3d_s16 x0, lumo3d_s16 y0, lumo3d_s16 x1, lumo3d_s16 y1,
                                                       const lumo3d_u16 tile[4]) {
    TiledLineBlock b;
    unsigned i;
    b.x0 = x0;
    b.y0 = y0;
    b.x1 = x1;
    b.y1 = y1;
    for (i = 0; i < 4; ++i) {
        b.tile[i] = tile[i];
    }
    lumo3d_call(LUMO3D_DRAW_PLANE_LINE_TILED, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_orthonormalize_matrix(lumo3d_far source, lumo3d_far destination, lumo3d_s16 mode) {
    OrthonormalizeBlock b;
    b.source = source;
    b.destination = destination;
    b.mode = mode;
    lumo3d_call(LUMO3D_ORTHONORMALIZE_MATRIX, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_set_projection(lumo3d_s16 projection_scale, lumo3d_s16 depth_offset) {
    ProjectionBlock b;
    b.projection_scale = projection_scale;
    b.depth_offset = depth_offset;
    lumo3d_call(LUMO3D_SET_PROJECTION, &b, sizeof b);
}

/* The OutlineList that drawing modes 1 to 4 fill; 0 or LUMO3D_NONE for none. */
static LUMO3D_INLINE void lumo3d_set_outline_list(lumo3d_far list) {
    OutlineListBlock b;
    b.list = list;
    lumo3d_call(LUMO3D_SET_OUTLINE_LIST, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_transform_scene_camera(lumo3d_far scene) {
    lumo3d_scene_call(LUMO3D_TRANSFORM_SCENE_CAMERA, scene);
}

static LUMO3D_INLINE void lumo3d_node_call(lumo3d_u16 function, lumo3d_far node) {
    NodeBlock b;
    b.node = node;
    lumo3d_call(function, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_transform_from_node(lumo3d_far viewer) {
    lumo3d_node_call(LUMO3D_TRANSFORM_FROM_NODE, viewer);
}

static LUMO3D_INLINE void lumo3d_transform_scene_two_stage(lumo3d_far scene) {
    lumo3d_scene_call(LUMO3D_TRANSFORM_SCENE_TWO_STAGE, scene);
}

static LUMO3D_INLINE void lumo3d_set_span_pattern(lumo3d_u16 pattern) {
    PatternBlock b;
    b.pattern = pattern;
    lumo3d_call(LUMO3D_SET_SPAN_PATTERN, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_draw_model(lumo3d_far model) {
    ModelBlock b;
    b.model = model;
    lumo3d_call(LUMO3D_DRAW_MODEL, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_draw_node(lumo3d_far node) {
    lumo3d_node_call(LUMO3D_DRAW_NODE, node);
}

/* DitherColour, or 0. */
static LUMO3D_INLINE void lumo3d_fill_plane_rectangle(lumo3d_s16 x_a, lumo3d_s16 y_a, lumo3d_s16 x_b, lumo3d_s16 y_b,
                                                      lumo3d_far colour) {
    RectangleBlock b;
    b.x_a = x_a;
    b.y_a = y_a;
    b.x_b = x_b;
    b.y_b = y_b;
    b.colour = colour;
    lumo3d_call(LUMO3D_FILL_PLANE_RECTANGLE, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_fill_plane_gradient(lumo3d_far polygon, lumo3d_far levels) {
    GradientBlock b;
    b.polygon = polygon;
    b.levels = levels;
    lumo3d_call(LUMO3D_FILL_PLANE_GRADIENT, &b, sizeof b);
}

/* Both Vector3 turned in place. */
static LUMO3D_INLINE void lumo3d_rotate_vector_pair_about_axis(lumo3d_far first, lumo3d_far second, lumo3d_far axis,
                                                               lumo3d_s16 angle) {
    VectorPairRotationBlock b;
    b.first = first;
    b.second = second;
    b.axis = axis;
    b.angle = angle;
    lumo3d_call(LUMO3D_ROTATE_VECTOR_PAIR_ABOUT_AXIS, &b, sizeof b);
}

static LUMO3D_INLINE void lumo3d_transfer_frame(void) {
    lumo3d_plain_call(LUMO3D_TRANSFER_FRAME);
}

static LUMO3D_INLINE void lumo3d_clear_frame(void) {
    lumo3d_plain_call(LUMO3D_CLEAR_FRAME);
}

static LUMO3D_INLINE void lumo3d_fill_textured_polygon(lumo3d_far descriptor, lumo3d_far polygon,
                                                       lumo3d_far tex_coords) {
    TexturedPolygonBlock b;
    b.descriptor = descriptor;
    b.polygon = polygon;
    b.tex_coords = tex_coords;
    lumo3d_call(LUMO3D_FILL_TEXTURED_POLYGON, &b, sizeof b);
}

#endif
