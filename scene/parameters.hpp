#pragma once
// The rendering parameters the scene pipeline reads on every frame (service functions 8, 9
// and 35), and the direction and rotation matrix built from three angles (11 and 12) for the
// client's own records. The hooks (functions 7 and 10) are in hooks.hpp.

#include <cstdint>

#include "fixmath/vector_types.hpp"
#include "platform/platform.hpp"

namespace lumo3d {

// Function 8: the vector is copied, x, y, z.
void set_reference_direction(Platform& p, FarPtr direction);
// Function 9: a negative near distance becomes 0; a far distance below the near one becomes
// near + 1, at 32 bits (near 32767 with a smaller far gives 32768). Equal values are kept.
void set_depth_limits(Platform& p, std::int16_t near_distance, std::int32_t far_distance);
// Function 11: (0, 0, 1024) turned by the three angles as function 2 turns a vector.
void make_direction(Platform& p, FarPtr result, const EulerAngles& angles);
// Function 12: the rows (1024, 0, 0), (0, 1024, 0), (0, 0, 1024) each turned as by function 2,
// written row by row.
void make_rotation_matrix(Platform& p, FarPtr result, const EulerAngles& angles);
// Function 35: no check; near_distance + depth_offset must stay 1 or more for drawing.
void set_projection(Platform& p, std::int16_t projection_scale, std::int16_t depth_offset);

}  // namespace lumo3d
