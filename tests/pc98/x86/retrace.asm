; A .COM program that flips the displayed bank (port A4h) to 1, 0 and 1 again, each time as the
; vertical retrace begins (port A0h bit 5 from 0 to 1), as programs flip pages against tearing.
bits 16
org 0x100
    mov bl, 1
    mov cx, 3
.flip:
.while_retrace:
    in al, 0xA0
    test al, 0x20
    jnz .while_retrace
.until_retrace:
    in al, 0xA0
    test al, 0x20
    jz .until_retrace
    mov al, bl
    out 0xA4, al
    xor bl, 1
    loop .flip
    mov ax, 0x4C00
    int 0x21
