; The start of LUMO3D.COM. DOS loads the file at PSP:0100h with CS = DS = ES = SS = the PSP.
; The start checks that the memory block holds the code, the data, the installer and 1 KB of
; stack above it, moves DS, ES and SS to the data segment and the stack to the service's own (as
; much of it as the block holds, and beyond its top as far as the installer's stack needs),
; copies the installer from after the data to the stack's floor (lumo3d.ld), clears the uninitialised data (DOS does not) and runs the installer, which ends
; the program through DOS. Whether the block holds the whole image, and the program could
; stay resident in it, goes to the C++ start as its argument.

bits 16
cpu 386

extern lumo3d_data_paragraph   ; absolute: paragraphs from the PSP to the data segment
extern lumo3d_data_paragraphs  ; absolute: paragraphs from the data segment to the stack top
extern lumo3d_start_paragraphs ; absolute: paragraphs from the data segment to the start's stack top
extern lumo3d_run_paragraphs   ; absolute: paragraphs from the PSP to the end of the start's stack
extern lumo3d_stack_top
extern lumo3d_bss_start
extern lumo3d_bss_end
extern lumo3d_installer_last_stored ; absolute: data-segment offsets of the installer's last byte
extern lumo3d_installer_last        ; where the file puts it, and where it runs
extern lumo3d_installer_bytes       ; absolute
extern lumo3d_installer_entry ; lumo3d_start, as an address only (lumo3d.ld)

%define PSP_MEMORY_TOP 0x02
%define NOT_ENOUGH_MEMORY 8     ; the DOS error code, as the exit code

section .startup progbits alloc exec nowrite align=1

global start
start:
    mov ax, cs
    add ax, lumo3d_run_paragraphs
    jc .not_enough_memory
    cmp ax, [PSP_MEMORY_TOP]
    ja .not_enough_memory
    ; The stack's top: the image's end, or the installer's stack's if it lies beyond, or the
    ; block's end if that comes first.
    xor ebx, ebx
    mov bx, [PSP_MEMORY_TOP]
    mov ax, cs
    add ax, lumo3d_data_paragraph
    sub bx, ax                      ; paragraphs from the data segment to the block's end
    xor edx, edx                    ; the whole image in the block: 1, else 0
    cmp bx, lumo3d_data_paragraphs
    jb .short_block
    inc dx
.short_block:
    cmp bx, lumo3d_start_paragraphs
    jbe .stack_top_found
    mov bx, lumo3d_start_paragraphs
.stack_top_found:
    shl ebx, 4
    mov ds, ax
    mov es, ax
    mov ss, ax                      ; no interrupt comes between this and the next instruction
    mov esp, ebx
    ; the installer to the stack's floor, from its last byte down: the two may overlap
    std
    mov si, lumo3d_installer_last_stored
    mov di, lumo3d_installer_last
    mov cx, lumo3d_installer_bytes
    rep movsb
    cld
    mov di, lumo3d_bss_start
    mov cx, lumo3d_bss_end
    sub cx, di
    xor al, al
    rep stosb
    push edx
    call dword lumo3d_installer_entry
    mov ax, 0x4C01                  ; the installer does not return; if it did, exit with 1
    int 0x21

.not_enough_memory:
    mov dx, not_enough_memory_text
    mov ah, 0x09
    int 0x21
    mov ax, 0x4C00 | NOT_ENOUGH_MEMORY
    int 0x21

not_enough_memory_text:
    db "Not enough memory", 13, 10, "$"
