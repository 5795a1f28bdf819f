; A .COM program that never ends: it creates FILL.DAT and writes the 65280 bytes from DS:0000
; to it, again and again, whatever DOS answers.
bits 16
org 0x100
    mov ah, 0x3C
    xor cx, cx
    mov dx, name
    int 0x21
    mov bx, ax
again:
    mov ah, 0x40
    mov cx, 0xFF00
    xor dx, dx
    int 0x21
    jmp again
name:
    db "FILL.DAT", 0
