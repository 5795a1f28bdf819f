/* What DEMO asks of DOS and the PC-9801 beyond lumotest's dos.h: files, far memory, the
   keyboard BIOS and the graphics GDC's vertical retrace. */
#ifndef DEMO_MACHINE_H
#define DEMO_MACHINE_H

#include "lumo3d.h"

/* DOS file handles (INT 21h 3Dh, 3Eh, 3Fh, 42h). Each returns 0 or the DOS error code. */
lumo3d_u16 file_open(const char* name, lumo3d_u16* handle);
void file_close(lumo3d_u16 handle);
lumo3d_u16 file_seek(lumo3d_u16 handle, lumo3d_u32 position);
lumo3d_u16 file_size(lumo3d_u16 handle, lumo3d_u32* size);
/* Reads `count` bytes to the far address `to`; `got` is how many came. */
lumo3d_u16 file_read_far(lumo3d_u16 handle, lumo3d_far to, lumo3d_u16 count, lumo3d_u16* got);
/* Reads exactly `count` bytes to a near buffer; non-zero (a DOS error, or 0xFFFF for a short
   read) when they are not all there. */
lumo3d_u16 file_read(lumo3d_u16 handle, void* to, lumo3d_u16 count);

/* The far address `bytes` bytes past paragraph `segment`, with an offset below 16. */
lumo3d_far far_at(lumo3d_u16 segment, lumo3d_u32 bytes);
void far_fill(lumo3d_far to, lumo3d_u8 value, lumo3d_u16 count);

/* The keyboard BIOS (INT 18h): whether a key waits (01h), and taking it (00h). */
int key_waiting(void);
void take_key(void);

/* Waits for the graphics GDC's status (port A0h) to enter the vertical retrace (bit 5 from 0
   to 1), so that a page flip does not tear. */
void wait_vertical_retrace(void);

/* The program's command tail (PSP 80h), as a zero-terminated copy. */
void command_tail(char* text, unsigned size);

/* The divide error (vector 0) runs `handler`, on the stack as it is now, with the program's
   segments, wherever it arises (in a service call too); DOS's own handler would end the program
   without giving back what it took. restore_divide_error puts the vector back as it was. */
void catch_divide_error(void (*handler)(void));
void restore_divide_error(void);

/* Ends the program with `code` (INT 21h 4Ch). */
void dos_exit(lumo3d_u8 code);

#endif
