; A .COM program that prints a line and ends with a near RET: to the zero word DOS leaves on
; its stack, so to PSP:0000 and the INT 20h there.
bits 16
org 0x100
    mov dx, text
    mov ah, 0x09
    int 0x21
    ret
text:
    db "back to DOS", 13, 10, "$"
