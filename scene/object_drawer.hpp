#pragma once
// The standard object drawer, behind the object_drawer hook unless drawing modes 1 to 4 are
// selected: the current model, placed by the current node, is culled against the depth range,
// carried into view space, stripped of the polygons that face away from the eye, ordered far
// to near when it asks for it, and each remaining polygon is handed to polygon dispatch.
//
//   transform     X = ((x M0 + y M3 + z M6) >> 10) + T.x, likewise Y and Z, with M the node's
//                 view_rotation and T its view_position: 32-bit products and sums, >> floors,
//                 the addition of T wraps; normals the same without T, keeping the low 16 bits
//   back faces    s = N.x P.x + N.y P.y + N.z (P.z + O), 32-bit products of the widened normal
//                 with the reference point, O = depth_offset; kept when s >= 0 or when the
//                 polygon's last_vertex is 1 or less
//   depth range   dropped when z + r < near_distance or z - r > far_distance, with z the node's
//                 view z and r the model's radius; drawn without clipping when z - r exceeds
//                 near_distance, with clipping otherwise
// Before function 13 has set the work buffers their pointers are null; the drawers then draw
// nothing and write nothing, as scene rendering does, instead of putting a model over the
// interrupt vector table.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

// The routine behind the hook: no arguments, no result.
void draw_object(Platform& p);

// Vertices, reference points and normals of the current model into the three view buffers.
// Each pass counts down from its last index + 1 and runs at least once.
void transform_object(Platform& p);

// The back-face test of polygon k, after transform_object.
bool keeps_polygon(Platform& p, std::int16_t k);

// Whether the five buffers the drawers fill (view vertices, reference points, normals, polygon
// keys and numbers) are all set.
bool drawing_buffers_set(Platform& p);

// Whether the model lies within the depth range (signed 32-bit tests, sums wrapping).
bool within_depth_range(Platform& p, std::int32_t z, std::int32_t radius);

// The polygons the back-face test keeps, their reference-point z as keys and their numbers
// beside them in the polygon buffers, ordered far to near; returns the last index (-1: none).
std::int16_t order_visible_polygons(Platform& p);

}  // namespace lumo3d
