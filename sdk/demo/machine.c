#include "machine.h"
#include "../lumotest/dos.h"

/* INT 21h: 0, or the DOS error code the call left in AX. */
static lumo3d_u16 dos_file_call(Registers* r) {
    return dos_call(r) ? r->ax : 0;
}

lumo3d_u16 file_open(const char* name, lumo3d_u16* handle) {
    Registers r;
    lumo3d_u16 error;
    r.ax = 0x3D00; /* open for reading */
    r.bx = r.cx = 0;
    r.dx = (lumo3d_u16)(lumo3d_u32)name;
    error = dos_file_call(&r);
    *handle = r.ax;
    return error;
}

void file_close(lumo3d_u16 handle) {
    Registers r;
    r.ax = 0x3E00;
    r.bx = handle;
    r.cx = r.dx = 0;
    dos_file_call(&r);
}

lumo3d_u16 file_seek(lumo3d_u16 handle, lumo3d_u32 position) {
    Registers r;
    r.ax = 0x4200; /* from the start */
    r.bx = handle;
    r.cx = (lumo3d_u16)(position >> 16);
    r.dx = (lumo3d_u16)position;
    return dos_file_call(&r);
}

lumo3d_u16 file_size(lumo3d_u16 handle, lumo3d_u32* size) {
    Registers r;
    lumo3d_u16 error;
    r.ax = 0x4202; /* from the end */
    r.bx = handle;
    r.cx = r.dx = 0;
    error = dos_file_call(&r);
    *size = ((lumo3d_u32)r.dx << 16) | r.ax;
    return error;
}

lumo3d_u16 file_read_far(lumo3d_u16 handle, lumo3d_far to, lumo3d_u16 count, lumo3d_u16* got) {
    lumo3d_u16 ax = 0x3F00;
    lumo3d_u8 carry;
    __asm__ __volatile__(
        "pushw %%ds\n\t"
        "movw %w5, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds\n\t"
        "setc %1"
        : "+a"(ax), "=m"(carry)
        : "b"(handle), "c"(count), "d"(LUMO3D_OFFSET(to)), "r"(LUMO3D_SEGMENT(to))
        : "memory", "cc");
    *got = carry ? 0 : ax;
    return carry ? ax : 0;
}

lumo3d_u16 file_read(lumo3d_u16 handle, void* to, lumo3d_u16 count) {
    lumo3d_u16 got;
    const lumo3d_u16 error = file_read_far(handle, lumo3d_far_of(to), count, &got);
    return error != 0 ? error : got != count ? 0xFFFF : 0;
}

lumo3d_far far_at(lumo3d_u16 segment, lumo3d_u32 bytes) {
    return LUMO3D_FAR(segment + (lumo3d_u16)(bytes >> 4), (lumo3d_u16)(bytes & 15u));
}

void far_fill(lumo3d_far to, lumo3d_u8 value, lumo3d_u16 count) {
    lumo3d_u16 offset = LUMO3D_OFFSET(to);
    __asm__ __volatile__(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "cld\n\t"
        "rep stosb\n\t"
        "popw %%es"
        : "+c"(count), "+D"(offset)
        : "a"(value), "r"(LUMO3D_SEGMENT(to))
        : "memory", "cc");
}

int key_waiting(void) {
    lumo3d_u16 ax = 0x0100, bx = 0;
    __asm__ __volatile__("int $0x18" : "+a"(ax), "+b"(bx) : : "cc");
    return (bx >> 8) != 0;
}

void take_key(void) {
    lumo3d_u16 ax = 0x0000;
    __asm__ __volatile__("int $0x18" : "+a"(ax) : : "cc");
}

static lumo3d_u8 gdc_status(void) {
    lumo3d_u8 value;
    __asm__ __volatile__("inb $0xA0, %0" : "=a"(value));
    return value;
}

void wait_vertical_retrace(void) {
    while ((gdc_status() & 0x20) != 0) {
    }
    while ((gdc_status() & 0x20) == 0) {
    }
}

void command_tail(char* text, unsigned size) {
    lumo3d_u8 length;
    const lumo3d_u16 psp = LUMO3D_SEGMENT(lumo3d_far_of(text));
    lumo3d_far_read(&length, LUMO3D_FAR(psp, 0x80), 1);
    if (length > size - 1) {
        length = (lumo3d_u8)(size - 1);
    }
    lumo3d_far_read(text, LUMO3D_FAR(psp, 0x81), length);
    text[length] = 0;
}

static void set_vector(lumo3d_u8 number, lumo3d_far vector) {
    __asm__ __volatile__(
        "pushw %%ds\n\t"
        "movw %w1, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        :
        : "a"((lumo3d_u16)(0x2500 | number)), "b"(LUMO3D_SEGMENT(vector)), "d"(LUMO3D_OFFSET(vector))
        : "memory", "cc");
}

static lumo3d_far divide_vector;
static int divide_caught;
static void (*divide_handler)(void);
/* The stack the handler starts on: where catch_divide_error was called. */
lumo3d_u32 demo_fault_stack;

void demo_divide_entered(void);
void demo_divide_entered(void) {
    divide_handler();
}

/* The divide error: the program's segments again (a service call has its own), the stack kept,
   and the handler; it never comes back. */
__asm__(
    ".globl demo_divide_entry\n"
    "demo_divide_entry:\n"
    "    cli\n"
    "    movw %cs, %ax\n"
    "    movw %ax, %ds\n"
    "    movw %ax, %es\n"
    "    movw %ax, %ss\n"
    "    movl demo_fault_stack, %esp\n"
    "    sti\n"
    "    cld\n"
    "    calll demo_divide_entered\n"
    "    hlt\n");
extern char demo_divide_entry[];

void catch_divide_error(void (*handler)(void)) {
    lumo3d_u16 code_segment;
    lumo3d_u32 stack;
    __asm__ __volatile__("movw %%cs, %0\n\tmovl %%esp, %1" : "=r"(code_segment), "=r"(stack));
    divide_handler = handler;
    demo_fault_stack = stack;
    divide_vector = vector_of(0);
    divide_caught = 1;
    set_vector(0, LUMO3D_FAR(code_segment, (lumo3d_u16)(lumo3d_u32)demo_divide_entry));
}

void restore_divide_error(void) {
    if (divide_caught) {
        set_vector(0, divide_vector);
        divide_caught = 0;
    }
}

void dos_exit(lumo3d_u8 code) {
    __asm__ __volatile__("int $0x21" : : "a"((lumo3d_u16)(0x4C00 | code)) : "memory");
    for (;;) {
    }
}
