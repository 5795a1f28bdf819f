; The start of LUMOTEST.COM, a tiny-model program: DOS loads it at PSP:0100h with CS = DS =
; ES = SS = the PSP. The start gives the memory beyond the program's own back to DOS (so that
; it can hand out the frame buffer), moves the stack to the program's end, clears the
; uninitialised data and runs main; main's result is the exit code.

bits 16
cpu 386

extern lumotest_bss_start
extern lumotest_bss_end
extern lumotest_stack_top
extern lumotest_paragraphs
extern main

section .startup progbits alloc exec nowrite align=1

global start
start:
    cld
    mov ax, cs
    add ax, lumotest_paragraphs
    jc .not_enough_memory
    cmp ax, [2]                     ; the PSP's end of the memory block
    ja .not_enough_memory
    mov esp, lumotest_stack_top     ; the high half zero, as gcc's code wants it
    mov di, lumotest_bss_start
    mov cx, lumotest_bss_end
    sub cx, di
    xor al, al
    rep stosb
    mov bx, lumotest_paragraphs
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
