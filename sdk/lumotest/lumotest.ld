/* LUMOTEST.COM: one segment (tiny model), code and data from PSP:0100h, then the
 * uninitialised data and the stack; the block is cut to that size at the start. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
    }
    .data : {
        *(.rodata .rodata.*)
        *(.data .data.*)
    }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.* .fini_array .fini_array.* .dtors .dtors.*) }
    .got : { *(.got .got.plt .igot.plt .iplt) }
    .rel.dyn : { *(.rel.*) }
    .bss (NOLOAD) : {
        lumotest_bss_start = .;
        *(.bss .bss.* COMMON)
        lumotest_bss_end = .;
    }
    .stack (NOLOAD) : {
        . = ALIGN(16);
        . += 0x1000;
        lumotest_stack_top = .;
    }
    lumotest_paragraphs = (lumotest_stack_top + 15) >> 4;

    /DISCARD/ : {
        *(.comment)
        *(.note .note.*)
        *(.eh_frame .eh_frame_hdr)
    }
}

ASSERT(SIZEOF(.init_array) == 0, "LUMOTEST.COM: static constructors")
ASSERT(SIZEOF(.got) == 0 && SIZEOF(.rel.dyn) == 0, "LUMOTEST.COM: code that needs dynamic linking")
ASSERT(lumotest_stack_top <= 0x10000, "LUMOTEST.COM: over 64 KB")
