#pragma once
// The DOS services the resident uses, through interrupt 21h: the console's write in
// dos_calls.cpp, the installer's calls in installer_dos_calls.cpp (each names its numbers).

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

// Function `function` (AH) with AL = al and the other registers of `r`: what DOS returned.
Registers dos_call(Platform& p, std::uint8_t function, std::uint8_t al, Registers r = {});

FarPtr dos_get_vector(Platform& p, std::uint8_t vector);
void dos_set_vector(Platform& p, std::uint8_t vector, FarPtr routine);
std::uint16_t dos_free_block(Platform& p, std::uint16_t segment);       // 0 or the error code
void dos_close_handle(Platform& p, std::uint16_t handle);               // the result is not examined
void dos_write_stdout(Platform& p, FarPtr bytes, std::uint16_t count);  // handle 1
void dos_keep_resident(Platform& p, std::uint8_t exit_code, std::uint16_t paragraphs);
void dos_exit(Platform& p, std::uint8_t exit_code);

}  // namespace lumo3d
