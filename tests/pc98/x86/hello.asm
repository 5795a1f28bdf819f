; A .COM program that prints a line and ends with exit code 7.
bits 16
org 0x100
    mov dx, text
    mov ah, 0x09
    int 0x21
    mov ax, 0x4C07
    int 0x21
text:
    db "x86 here", 13, 10, "$"
