#pragma once
// The client's work buffers that the scene operations fill, handed over with function 13;
// entry i of each lies at its base + i * entry size.
//   node_key_buffer       int32        distance key of the i-th listed node
//   node_list_buffer      FarPtr       the i-th listed node, beside its key
//   polygon_key_buffer    int32        depth key of the i-th visible polygon
//   polygon_index_buffer  int16        that polygon's number in its model
//   view_vertex_buffer    LongVector3  vertex i of the current model in view space
//   polygon_point_buffer  LongVector3  reference point of polygon i in view space
//   polygon_normal_buffer Vector3      normal of polygon i in view axes

#include <cstdint>

#include "fixmath/vector_types.hpp"
#include "scene/record_array.hpp"

namespace lumo3d::work_buffer {

inline constexpr std::uint16_t node_key_entry = 4;
inline constexpr std::uint16_t node_list_entry = 4;
inline constexpr std::uint16_t polygon_key_entry = 4;
inline constexpr std::uint16_t polygon_index_entry = 2;
inline constexpr std::uint16_t view_vertex_entry = LongVector3::size;
inline constexpr std::uint16_t polygon_point_entry = LongVector3::size;
inline constexpr std::uint16_t polygon_normal_entry = Vector3::size;

}  // namespace lumo3d::work_buffer
