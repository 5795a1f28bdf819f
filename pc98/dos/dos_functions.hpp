#pragma once
// The numbers of the INT 21h functions this DOS has (in AH), and the error codes its file
// functions return in AX with the carry flag set.

#include <cstdint>

namespace lumo3d::pc98 {

namespace dos_function {
inline constexpr std::uint8_t create_file = 0x3C;
inline constexpr std::uint8_t open_file = 0x3D;
inline constexpr std::uint8_t close_file = 0x3E;
inline constexpr std::uint8_t read_file = 0x3F;
inline constexpr std::uint8_t write_file = 0x40;
inline constexpr std::uint8_t seek_file = 0x42;
}  // namespace dos_function

namespace dos_file_error {
inline constexpr std::uint16_t invalid_function = 0x01;
inline constexpr std::uint16_t file_not_found = 0x02;
inline constexpr std::uint16_t path_not_found = 0x03;
inline constexpr std::uint16_t too_many_open_files = 0x04;
inline constexpr std::uint16_t access_denied = 0x05;
inline constexpr std::uint16_t invalid_handle = 0x06;
inline constexpr std::uint16_t invalid_access = 0x0C;
}  // namespace dos_file_error

}  // namespace lumo3d::pc98
