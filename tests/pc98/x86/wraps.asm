; Rewrites a routine at 0000:03C0 between calls with no interrupt in between, through both
; places where the first 64 KB lie (0000:03C0 and FFFF:03D0): every call runs the routine as
; just written. The last result is read back through FFFF:xxxx. Prints the four results, then
; jumps to the routine through FFFF:03D0, where code does not run.
bits 16
org 0x100
    xor ax, ax
    mov es, ax
    mov ax, 0xFFFF
    mov fs, ax
    mov byte [es:0x3C0], 0xB0      ; mov al, '1'
    mov byte [es:0x3C1], '1'
    mov byte [es:0x3C2], 0xCB      ; retf
    call 0x0000:0x03C0
    mov [out], al
    mov byte [fs:0x3D1], '2'       ; written above 1 MB
    call 0x0000:0x03C0
    mov [out + 1], al
    mov word [fs:0x3D0], 0x33B0    ; mov al, '3' again, as a word
    call 0x0000:0x03C0
    mov [out + 2], al
    mov byte [es:0x3C1], '4'       ; written below, read above
    mov al, [fs:0x3D1]
    mov [out + 3], al
    mov dx, out
    mov ah, 0x09
    int 0x21
    jmp 0xFFFF:0x03D0
out:
    db "....", 13, 10, "$"
