#pragma once
// The resident's one global state record, in its own data segment. Fixed-width fields at
// fixed offsets, identical in the host and the 16-bit build. reset_service_state gives every
// field its value at installation: the copied environment null, everything else its default.

#include <cstddef>
#include <cstdint>

#include "display/clip_window.hpp"
#include "display/plane_drawing_state.hpp"
#include "fixmath/vector_types.hpp"
#include "pc98/address.hpp"
#include "raster/edge_tables.hpp"

namespace lumo3d {

struct ServiceState {
    // The vector 7Ah found before installation; the remover puts it back.
    FarPtr previous_vector;

    // Copied from the client's ServiceEnvironment by function 13.
    FarPtr view_vertex_buffer;
    FarPtr polygon_point_buffer;
    FarPtr polygon_normal_buffer;
    FarPtr sine_table;
    FarPtr cosine_table;
    FarPtr node_key_buffer;
    FarPtr node_list_buffer;
    FarPtr polygon_key_buffer;
    FarPtr polygon_index_buffer;
    FarPtr frame_buffer;
    FarPtr texture_window;
    std::int16_t texture_handle;

    // Rendering parameters and hooks.
    std::int16_t drawing_mode;
    FarPtr polygon_filler;
    FarPtr object_drawer;
    std::int32_t near_distance;
    std::int32_t far_distance;
    std::int16_t projection_scale;
    std::int16_t depth_offset;
    Vector3 reference_direction;

    // The scene walk and the model being drawn.
    std::int16_t last_visible_node;
    FarPtr current_node;
    FarPtr current_model;
    FarPtr vertex_table;
    FarPtr polygon_table;
    FarPtr current_parent_matrix;
    FarPtr outline_list;

    // Display and frame-buffer drawing.
    ClipWindow clip;
    PlaneDrawingState plane;
    EdgeTables edges;
};

static_assert(offsetof(ServiceState, previous_vector) == 0);
static_assert(offsetof(ServiceState, view_vertex_buffer) == 4);
static_assert(offsetof(ServiceState, frame_buffer) == 40);
static_assert(offsetof(ServiceState, texture_window) == 44);
static_assert(offsetof(ServiceState, texture_handle) == 48);
static_assert(offsetof(ServiceState, drawing_mode) == 50);
static_assert(offsetof(ServiceState, polygon_filler) == 52);
static_assert(offsetof(ServiceState, object_drawer) == 56);
static_assert(offsetof(ServiceState, near_distance) == 60);
static_assert(offsetof(ServiceState, far_distance) == 64);
static_assert(offsetof(ServiceState, projection_scale) == 68);
static_assert(offsetof(ServiceState, depth_offset) == 70);
static_assert(offsetof(ServiceState, reference_direction) == 72);
static_assert(offsetof(ServiceState, last_visible_node) == 78);
static_assert(offsetof(ServiceState, current_node) == 80);
static_assert(offsetof(ServiceState, outline_list) == 100);
static_assert(offsetof(ServiceState, clip) == 104);
static_assert(offsetof(ServiceState, plane) == 134);
static_assert(offsetof(ServiceState, edges) == 368);
static_assert(sizeof(ServiceState) == 1972);

// Every field as it is at installation. The two hooks need the addresses of the service's
// own routines, which only the platform knows.
void reset_service_state(ServiceState& state, FarPtr fill_flat_polygon, FarPtr draw_object);

}  // namespace lumo3d
