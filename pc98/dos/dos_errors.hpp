#pragma once
// The error codes DOS functions return in AX with the carry flag set.

#include <cstdint>

namespace lumo3d::pc98::dos_error {

inline constexpr std::uint16_t invalid_function = 0x01;
inline constexpr std::uint16_t file_not_found = 0x02;
inline constexpr std::uint16_t path_not_found = 0x03;
inline constexpr std::uint16_t too_many_open_files = 0x04;
inline constexpr std::uint16_t access_denied = 0x05;
inline constexpr std::uint16_t invalid_handle = 0x06;
inline constexpr std::uint16_t arena_trashed = 0x07;
inline constexpr std::uint16_t not_enough_memory = 0x08;
inline constexpr std::uint16_t invalid_block = 0x09;
inline constexpr std::uint16_t invalid_access = 0x0C;

}  // namespace lumo3d::pc98::dos_error
