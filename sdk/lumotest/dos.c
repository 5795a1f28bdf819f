#include "dos.h"

int dos_call(Registers* r) {
    lumo3d_u8 carry;
    __asm__ __volatile__(
        "int $0x21\n\t"
        "setc %4"
        : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "=m"(carry)
        :
        : "memory", "cc");
    return carry;
}

static void ems_call(Registers* r) {
    __asm__ __volatile__("int $0x67" : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx) : : "memory", "cc");
}

void put_text(const char* text) {
    Registers r;
    unsigned length = 0;
    while (text[length] != 0) {
        ++length;
    }
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = (lumo3d_u16)length;
    r.dx = (lumo3d_u16)(lumo3d_u32)text;
    dos_call(&r);
}

void put_number(lumo3d_s32 value) {
    char text[12];
    unsigned i = sizeof text - 1;
    lumo3d_u32 magnitude = value < 0 ? 0u - (lumo3d_u32)value : (lumo3d_u32)value;
    text[i] = 0;
    do {
        text[--i] = (char)('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (value < 0) {
        text[--i] = '-';
    }
    put_text(text + i);
}

void put_hex(lumo3d_u32 value, unsigned digits) {
    static const char hex[] = "0123456789ABCDEF";
    char text[9];
    unsigned i;
    for (i = 0; i < digits && i < 8; ++i) {
        text[i] = hex[(value >> (4 * (digits - 1 - i))) & 15u];
    }
    text[i] = 0;
    put_text(text);
}

lumo3d_u16 dos_allocate(lumo3d_u16 paragraphs) {
    Registers r;
    r.ax = 0x4800;
    r.bx = paragraphs;
    r.cx = r.dx = 0;
    return dos_call(&r) ? 0 : r.ax;
}

void dos_free(lumo3d_u16 segment) {
    __asm__ __volatile__(
        "pushw %%es\n\t"
        "movw %1, %%es\n\t"
        "int $0x21\n\t"
        "popw %%es"
        :
        : "a"((lumo3d_u16)0x4900), "r"(segment)
        : "memory", "cc");
}

lumo3d_far vector_of(lumo3d_u8 number) {
    lumo3d_u16 segment, offset;
    __asm__ __volatile__(
        "pushw %%es\n\t"
        "int $0x21\n\t"
        "movw %%es, %0\n\t"
        "popw %%es"
        : "=r"(segment), "=b"(offset)
        : "a"((lumo3d_u16)(0x3500u | number))
        : "cc");
    return LUMO3D_FAR(segment, offset);
}

int is_pc98(void) {
    char date[8];
    static const char shape[] = "99/99/99";
    unsigned i;
    lumo3d_far_read(date, LUMO3D_FAR(0xF000, 0xFFF5), sizeof date);
    for (i = 0; i < sizeof date; ++i) {
        const int digit = date[i] >= '0' && date[i] <= '9';
        if (shape[i] == '/' ? date[i] != '/' : !digit) {
            return 1;
        }
    }
    return 0;
}

int ems_present(void) {
    static const char name[] = "EMMXXXX0";
    char seen[8];
    unsigned i;
    lumo3d_far_read(seen, LUMO3D_FAR(LUMO3D_SEGMENT(vector_of(0x67)), 0x0A), sizeof seen);
    for (i = 0; i < sizeof seen; ++i) {
        if (seen[i] != name[i]) {
            return 0;
        }
    }
    return 1;
}

lumo3d_u8 ems_page_frame(lumo3d_u16* segment) {
    Registers r;
    r.ax = 0x4100;
    r.bx = r.cx = r.dx = 0;
    ems_call(&r);
    *segment = r.bx;
    return (lumo3d_u8)(r.ax >> 8);
}

lumo3d_u8 ems_allocate(lumo3d_u16 pages, lumo3d_u16* handle) {
    Registers r;
    r.ax = 0x4300;
    r.bx = pages;
    r.cx = r.dx = 0;
    ems_call(&r);
    *handle = r.dx;
    return (lumo3d_u8)(r.ax >> 8);
}

lumo3d_u8 ems_map(lumo3d_u8 physical, lumo3d_u16 logical, lumo3d_u16 handle) {
    Registers r;
    r.ax = (lumo3d_u16)(0x4400u | physical);
    r.bx = logical;
    r.cx = 0;
    r.dx = handle;
    ems_call(&r);
    return (lumo3d_u8)(r.ax >> 8);
}

lumo3d_u8 ems_free(lumo3d_u16 handle) {
    Registers r;
    r.ax = 0x4500;
    r.bx = r.cx = 0;
    r.dx = handle;
    ems_call(&r);
    return (lumo3d_u8)(r.ax >> 8);
}
