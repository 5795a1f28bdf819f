#pragma once
// The ServiceEnvironment record of function 13 (56 bytes): where the client's tables and work
// buffers are. The service keeps the pointers, never the data.

#include <cstdint>

namespace lumo3d {

namespace service_environment {
inline constexpr std::uint16_t view_vertex_buffer = 0x00;
inline constexpr std::uint16_t polygon_point_buffer = 0x04;
inline constexpr std::uint16_t polygon_normal_buffer = 0x08;
inline constexpr std::uint16_t sine_table = 0x0C;
inline constexpr std::uint16_t cosine_table = 0x10;
inline constexpr std::uint16_t node_key_buffer = 0x1C;
inline constexpr std::uint16_t node_list_buffer = 0x20;
inline constexpr std::uint16_t polygon_key_buffer = 0x24;
inline constexpr std::uint16_t polygon_index_buffer = 0x28;
inline constexpr std::uint16_t frame_buffer = 0x2E;
inline constexpr std::uint16_t texture_window = 0x32;
inline constexpr std::uint16_t texture_handle = 0x36;
inline constexpr std::uint16_t size = 56;
}  // namespace service_environment

}  // namespace lumo3d
