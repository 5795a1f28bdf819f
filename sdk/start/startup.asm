; The start of a tiny-model .COM program in C (com.ld lays it out): DOS loads it at PSP:0100h
; with CS = DS = ES = SS = the PSP. The start gives the memory beyond the program's own back to
; DOS (so that it can hand out the frame buffer), moves the stack to the program's end, clears
; the uninitialised data and runs main; main's result is the exit code.
;
;   nasm -f elf32 startup.asm -o startup.o

bits 16
cpu 386

extern com_bss_start
extern com_bss_end
extern com_stack_top
extern com_paragraphs
extern main

section .startup progbits alloc exec nowrite align=1

global start
start:
    cld
    mov ax, cs
    add ax, com_paragraphs
    jc .not_enough_memory
    cmp ax, [2]                     ; the PSP's end of the memory block
    ja .not_enough_memory
    mov esp, com_stack_top          ; the high half zero, as gcc's code wants it
    mov di, com_bss_start
    mov cx, com_bss_end
    sub cx, di
    xor al, al
    rep stosb
    mov bx, com_paragraphs
    mov ah, 0x4A                    ; resize the program's block (ES = the PSP)
    int 0x21
    call dword main
    mov ah, 0x4C
    int 0x21

.not_enough_memory:
    mov dx, not_enough_memory_text
    mov ah, 0x09
    int 0x21
    mov ax, 0x4C08
    int 0x21

not_enough_memory_text:
    db "Not enough memory", 13, 10, "$"

; Not an executable stack: without this note the linker warns that it takes one.
section .note.GNU-stack noalloc noexec nowrite progbits
