; KEYS.COM: writes each key the keyboard BIOS gives (INT 18h function 00h: AH the key code, AL
; the character) as four hexadecimal digits and a space, until ESC (001Bh).
    org 100h
next_key:
    mov ah, 00h
    int 18h
    mov bx, ax
    mov cx, 4
next_digit:
    rol bx, 4
    mov dl, bl
    and dl, 0Fh
    add dl, '0'
    cmp dl, '9'
    jbe write_digit
    add dl, 'A' - '9' - 1
write_digit:
    mov ah, 02h
    int 21h
    loop next_digit
    mov dl, ' '
    mov ah, 02h
    int 21h
    cmp bx, 001Bh
    jne next_key
    mov ax, 4C00h
    int 21h
