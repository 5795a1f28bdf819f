#pragma once
// Frame clear and transfer (functions 101 and 100) over the client's frame buffer of
// 320 x 200 bytes (frame_buffer, rows of 320 bytes from the top, all within its segment).
//
// A frame byte holds two dots: its low nibble is the colour code of display column 2X, its
// high nibble that of column 2X + 1, and bit p of a code goes to plane p (A800h, B000h,
// B800h, E000h). Frame byte (X, Y) lands in plane byte 80 Y + (X div 4), the left dot on bit
// 7 - 2 (X mod 4) and the right dot on bit 6 - 2 (X mod 4).
//
// transfer_frame makes one pass over the frame in 8000 groups of eight bytes (16 dots): it
// builds each plane's 16-bit pattern of group g with shifts and masks only (no table), the
// first four frame bytes in the low byte, for plane offset 2g. It takes two groups at a time
// and stores the two patterns of a plane as one doubleword, planes 0, 1, 2, 3 in that order:
// the same bytes as one word a group. It writes bytes 0..15999 of each plane of the drawing page as plain
// memory, so the charger must be off; bytes 16000..31999 stay as they were.
//
// clear_frame is one block store of 64000 zero bytes.
//
// Before function 13 has set a frame buffer its pointer is null: both functions then leave
// memory alone and return.

#include "platform/platform.hpp"
#include "raster/frame_buffer.hpp"

namespace lumo3d {

void clear_frame(Platform& p);
void transfer_frame(Platform& p);

}  // namespace lumo3d
