#pragma once
// The DOS services the resident uses, through interrupt 21h.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

FarPtr dos_get_vector(Platform& p, std::uint8_t vector);                                // 35h
void dos_set_vector(Platform& p, std::uint8_t vector, FarPtr routine);                  // 25h
std::uint16_t dos_free_block(Platform& p, std::uint16_t segment);                       // 49h: 0 or the error code
void dos_close_handle(Platform& p, std::uint16_t handle);                               // 3Eh; result not examined
void dos_write_stdout(Platform& p, FarPtr bytes, std::uint16_t count);                  // 40h, handle 1
void dos_keep_resident(Platform& p, std::uint8_t exit_code, std::uint16_t paragraphs);  // 31h
void dos_exit(Platform& p, std::uint8_t exit_code);                                     // 4Ch

}  // namespace lumo3d
