; A .COM program that never ends: it writes the 65280 bytes from DS:0000 to standard output,
; again and again.
bits 16
org 0x100
again:
    mov ah, 0x40
    mov bx, 1
    mov cx, 0xFF00
    xor dx, dx
    int 0x21
    jmp again
