#pragma once
// The DOS services the resident uses, through interrupt 21h (dos_calls.cpp names their numbers).

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

FarPtr dos_get_vector(Platform& p, std::uint8_t vector);
void dos_set_vector(Platform& p, std::uint8_t vector, FarPtr routine);
std::uint16_t dos_free_block(Platform& p, std::uint16_t segment);       // 0 or the error code
void dos_write_stdout(Platform& p, FarPtr bytes, std::uint16_t count);  // handle 1
void dos_keep_resident(Platform& p, std::uint8_t exit_code, std::uint16_t paragraphs);
void dos_exit(Platform& p, std::uint8_t exit_code);

}  // namespace lumo3d
