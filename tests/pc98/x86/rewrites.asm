; A .COM program that never ends: it copies code that keeps rewriting itself to the start of
; the next 64 KB and runs it there. (The bytes are those of an interrupt vector table that a
; stray return once ran as code.)
bits 16
org 0x100
    mov ax, cs
    add ax, 0x1000
    mov es, ax
    xor di, di
    mov si, code
    mov cx, code_end - code
    cld
    rep movsb
    mov word [es:0xF4B6], 0         ; where the code's indirect jump leads: back to its start
    mov ds, ax
    mov ss, ax
    mov sp, 0x8000
    push ax
    push word 0
    push word 0x0002
    popf
    xor ax, ax
    xor bx, bx
    xor cx, cx
    xor dx, dx
    xor si, si
    xor di, di
    xor bp, bp
    retf
code:
    db 0x01, 0x00, 0x00, 0xFD, 0x00, 0x00, 0x00, 0xFD, 0x00, 0x00, 0x00, 0xFD, 0x00, 0x00, 0x00, 0xFD
    db 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7D, 0x01, 0x00, 0xFD
    db 0xA0, 0xB6, 0xF4, 0xFF, 0x81, 0x80, 0xBB, 0xFF, 0xA0, 0xB6, 0xF4, 0xFF
code_end:
