#pragma once
// The alternate object drawer, behind the object_drawer hook in drawing modes 1 to 4: the
// current model goes through the depth test, the transform and the back-face test as with
// the standard drawer, and for each visible polygon, far to near, its number and its outline
// clipped at the near plane and projected are recorded in the client's OutlineList. Nothing is
// drawn. An object that passes the depth test empties the list first; a model in array order
// (depth_sort 0) records nothing.
//
// Choices this drawer makes:
// - The list is the one function 36 (set_outline_list) named last. While none is named (null
//   or FFFFFFFFh, as at installation), the drawer returns after the depth test: it records
//   nothing and writes nothing, neither the list nor the view buffers.
// - An outline of more than five points does not fit an entry: the polygon is not recorded and
//   the list stays as it was. So is a polygon whose last_vertex exceeds 9, as in dispatch.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

void draw_object_outlines(Platform& p);

// Appends polygon `polygon_number`'s outline to the list when it has three to five points.
void record_outline(Platform& p, std::int16_t polygon_number);

// Function 36.
void set_outline_list(Platform& p, FarPtr list);

}  // namespace lumo3d
