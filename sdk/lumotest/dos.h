/* What LUMOTEST asks of DOS, the expanded-memory manager and the machine. */
#ifndef LUMOTEST_DOS_H
#define LUMOTEST_DOS_H

#include "lumo3d.h"

/* The registers a DOS or expanded-memory call takes and leaves. */
typedef struct Registers {
    lumo3d_u16 ax, bx, cx, dx;
} Registers;

/* INT 21h with the registers of r, which it leaves there; returns the carry flag. */
int dos_call(Registers* r);

/* Standard output (handle 1, so that redirection works). */
void put_text(const char* text);
void put_number(lumo3d_s32 value);
void put_hex(lumo3d_u32 value, unsigned digits);

/* Interrupt vector `number` (INT 21h 35h). */
lumo3d_far vector_of(lumo3d_u8 number);

/* A block of conventional memory, 0 if DOS has none that large. */
lumo3d_u16 dos_allocate(lumo3d_u16 paragraphs);
void dos_free(lumo3d_u16 segment);

/* Whether the machine is a PC-9801: an IBM-compatible BIOS keeps its date "MM/DD/YY" at
   F000:FFF5, the PC-9801's ROM does not. */
int is_pc98(void);

/* Expanded memory (INT 67h): present when the driver's device name "EMMXXXX0" lies at offset
   0Ah of the segment of vector 67h. The others return 0 on success or the manager's status. */
int ems_present(void);
lumo3d_u8 ems_page_frame(lumo3d_u16* segment);
lumo3d_u8 ems_allocate(lumo3d_u16 pages, lumo3d_u16* handle);
lumo3d_u8 ems_map(lumo3d_u8 physical, lumo3d_u16 logical, lumo3d_u16 handle);
lumo3d_u8 ems_free(lumo3d_u16 handle);

#endif
