/* LUMO3D.COM: a tiny-model code segment and a data segment of its own.
 *
 *   PSP:0000   the PSP (DOS)
 *   PSP:0100   code: the start, the entries, the service (CS = PSP, offsets as linked)
 *   D:0000     data: the resident record first, constants, initialised data, then the
 *              uninitialised data (cleared by the start) and the service's stack
 *
 * The installer (its code and constants, the DOS calls and console colours only it makes, and
 * the start's C++) is stored in the file after the data, and runs from the bottom of the stack's
 * room, where the start copies it, with 1 KB of the start's stack above it (past the stack's top where it must):
 * it is done by the time the program stays resident, which keeps everything below the stack's
 * top, and the service's stack never reaches down to it while it runs. No resident section may
 * refer to it (NOCROSSREFS_TO below); the start calls it through an address only.
 *
 * D is the first paragraph after the code; the data sections are linked from offset 0 and
 * stored in the file right after the code. A .COM file holds at most FF00h bytes, and the
 * code and the data segment must each fit their 64 KB; nothing may need running before the
 * program starts (no static constructors or destructors). The build fails otherwise, as it
 * does on any section this script does not place and on anything the program would need from
 * a runtime library (64-bit division, floating point).
 */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(start)

/* LUMO3D_STACK_BYTES, the size of the service's own stack, comes from the build (--defsym). */

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.startup))
        *(EXCLUDE_FILE(*installer.cpp.o *installer_dos_calls.cpp.o *console_colour.cpp.o *service_state.cpp.o) .text
          EXCLUDE_FILE(*installer.cpp.o *installer_dos_calls.cpp.o *console_colour.cpp.o *service_state.cpp.o) .text.*)
    }
    lumo3d_data_paragraph = (. + 15) >> 4;

    .data 0 : AT(lumo3d_data_paragraph << 4) {
        KEEP(*(.resident_data))
        *(EXCLUDE_FILE(*installer.cpp.o *console_colour.cpp.o) .rodata EXCLUDE_FILE(*installer.cpp.o *console_colour.cpp.o) .rodata.*)
        *(.data.rel.ro .data.rel.ro.*)
        *(EXCLUDE_FILE(*installer.cpp.o) .data EXCLUDE_FILE(*installer.cpp.o) .data.*)
    }
    .init_array : AT(LOADADDR(.data) + SIZEOF(.data)) {
        *(.init_array .init_array.* .ctors .ctors.*)
        *(.fini_array .fini_array.* .dtors .dtors.*)
    }
    /* Sections the linker makes for dynamic linking, which a .COM has none of. */
    .got : { *(.got .got.plt .igot.plt .iplt) }
    .rel.dyn : { *(.rel.*) }
    .bss (NOLOAD) : {
        lumo3d_bss_start = .;
        *(.bss .bss.* COMMON)
        lumo3d_bss_end = .;
    }
    .stack (NOLOAD) : {
        . = ALIGN(16);
        lumo3d_stack_floor = .;
        . += LUMO3D_STACK_BYTES;
        . = ALIGN(16);
        lumo3d_stack_top = .;
    }
    lumo3d_data_paragraphs = lumo3d_stack_top >> 4;

    /* The installer: code as linked at the stack's floor of the code segment's view, then its
       constants at the same place's data-segment offsets, both stored after the data. */
    .installer_text ((lumo3d_data_paragraph << 4) + lumo3d_stack_floor) : AT(LOADADDR(.data) + SIZEOF(.data)) {
        KEEP(*(.installer.text))
        *installer.cpp.o(.text .text.*)
        *installer_dos_calls.cpp.o(.text .text.*)
        *console_colour.cpp.o(.text .text.*)
        *service_state.cpp.o(.text .text.*)
    }
    .installer_data (lumo3d_stack_floor + SIZEOF(.installer_text)) : AT(LOADADDR(.installer_text) + SIZEOF(.installer_text)) {
        *installer.cpp.o(.rodata .rodata.* .data .data.*)
        *console_colour.cpp.o(.rodata .rodata.*)
    }
    lumo3d_installer_entry = ABSOLUTE(lumo3d_start);
    lumo3d_installer_stored = SIZEOF(.data);
    lumo3d_installer_bytes = SIZEOF(.installer_text) + SIZEOF(.installer_data);
    /* The last byte of the installer where the file puts it and where it runs (the start copies
       it from the end down). */
    lumo3d_installer_last_stored = lumo3d_installer_stored + lumo3d_installer_bytes - 1;
    lumo3d_installer_last = lumo3d_stack_floor + lumo3d_installer_bytes - 1;
    /* What the start needs to run the installer (which then cannot stay resident): the code,
       the data, the installer and 1 KB of the stack above it. */
    lumo3d_run_paragraphs = lumo3d_data_paragraph + ((lumo3d_stack_floor + lumo3d_installer_bytes + 0x400 + 15) >> 4);
    /* The start's stack top, in data-segment paragraphs: the image's end, or the end of the
       installer's 1 KB of stack where the installer reaches past the stack's top. */
    lumo3d_start_paragraphs = MAX(lumo3d_data_paragraphs, (lumo3d_stack_floor + lumo3d_installer_bytes + 0x400 + 15) >> 4);
    lumo3d_image_paragraphs = lumo3d_data_paragraph + lumo3d_data_paragraphs;
    lumo3d_code_bytes = SIZEOF(.text);
    lumo3d_data_bytes = SIZEOF(.data);
    lumo3d_bss_bytes = SIZEOF(.bss);

    /DISCARD/ : {
        *(.comment)
        *(.note .note.*)
        *(.eh_frame .eh_frame_hdr)
    }
}

NOCROSSREFS_TO(.installer_text .text .data)

ASSERT(SIZEOF(.init_array) == 0,
       "LUMO3D.COM: static constructors or destructors; use constexpr or constinit")
ASSERT(SIZEOF(.got) == 0 && SIZEOF(.rel.dyn) == 0, "LUMO3D.COM: code that needs dynamic linking")
ASSERT(lumo3d_data_paragraph <= 0x1000, "LUMO3D.COM: the code is over 64 KB")
ASSERT(lumo3d_stack_top <= 0x10000, "LUMO3D.COM: data, uninitialised data and stack are over 64 KB")
ASSERT(lumo3d_bss_end <= lumo3d_stack_floor, "LUMO3D.COM: the stack overlaps the data")
ASSERT(lumo3d_stack_floor + lumo3d_installer_bytes + 0x400 <= 0x10000, "LUMO3D.COM: the installer and its stack are over 64 KB")
ASSERT(LOADADDR(.installer_data) + SIZEOF(.installer_data) - 0x100 <= 0xFF00, "LUMO3D.COM: the file is over 64 KB")
