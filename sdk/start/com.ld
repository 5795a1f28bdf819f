/* A tiny-model .COM program: one segment, code and data from PSP:0100h, then the
 * uninitialised data and the stack (4 KB, or com_stack_size bytes given with
 * --defsym=com_stack_size=N); startup.asm cuts the program's memory block to that size.
 *
 *   ld -m elf_i386 -T com.ld -o program.elf startup.o runtime.o program.o
 *   objcopy -O binary program.elf PROGRAM.COM
 *
 * One program header, read and execute: the image is one block of memory to DOS, and a linker
 * that saw writable code in it would warn. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(start)

PHDRS
{
    image PT_LOAD FLAGS(5);
}

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
    } :image
    .data : {
        *(.rodata .rodata.*)
        *(.data .data.*)
    } :image
    .init_array : { *(.init_array .init_array.* .ctors .ctors.* .fini_array .fini_array.* .dtors .dtors.*) } :image
    .got : { *(.got .got.plt .igot.plt .iplt) } :image
    .rel.dyn : { *(.rel.*) } :image
    .bss (NOLOAD) : {
        com_bss_start = .;
        *(.bss .bss.* COMMON)
        com_bss_end = .;
    } :image
    .stack (NOLOAD) : {
        . = ALIGN(16);
        . += DEFINED(com_stack_size) ? com_stack_size : 0x1000;
        com_stack_top = .;
    } :image
    com_paragraphs = (com_stack_top + 15) >> 4;

    /DISCARD/ : {
        *(.comment)
        *(.note .note.*)
        *(.eh_frame .eh_frame_hdr)
    }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors: nothing runs them in a .COM program")
ASSERT(SIZEOF(.got) == 0 && SIZEOF(.rel.dyn) == 0, "code that needs dynamic linking: compile with -fno-pie -fno-pic")
ASSERT(com_stack_top <= 0x10000, "the program, its data and its stack exceed the 64 KB of a .COM program")
