; A resident .COM program whose interrupt routines exercise the x86 processor of the machine:
; it hooks vectors 60h to 66h and 6Ah to 6Ch and stays resident.
bits 16
cpu 386
org 0x100

start:
    mov ax, 0x2560
    mov dx, add_registers
    int 0x21
    mov ax, 0x2561
    mov dx, call_through
    int 0x21
    mov ax, 0x2562
    mov dx, ports
    int 0x21
    mov ax, 0x2563
    mov dx, divide
    int 0x21
    mov ax, 0x2564
    mov dx, halt
    int 0x21
    mov ax, 0x2565
    mov dx, device_page
    int 0x21
    mov ax, 0x2566
    mov dx, top_of_memory
    int 0x21
    mov ax, 0x256A
    mov dx, two_divisions
    int 0x21
    mov ax, 0x256B
    mov dx, thirty_two_bits
    int 0x21
    mov ax, 0x256C
    mov dx, repeated_store
    int 0x21
    mov dx, (end_of_program - start + 0x100 + 15) / 16
    mov ax, 0x3100
    int 0x21

; INT 60h: AX := AX + BX, carry set; IRET gives the caller its flags back.
add_registers:
    add ax, bx
    stc
    iret

; INT 61h: INT 70h (whatever is behind it), then a far call to ES:BX, then AX := AX * 2.
call_through:
    int 0x70
    push es
    push bx
    mov bx, sp
    call far [ss:bx]
    add sp, 4
    shl ax, 1
    iret

; INT 62h: OUT 7Ch with interrupts disabled, OUT 7Eh with them enabled, IN from 41h into AL.
ports:
    cli
    mov al, 0x80
    out 0x7C, al
    sti
    mov al, 0x12
    out 0x7E, al
    in al, 0x41
    iret

; INT 63h: a division by zero.
divide:
    xor dx, dx
    mov ax, 1
    xor cx, cx
    div cx
    iret

; INT 64h: HLT.
halt:
    hlt
    iret

; INT 65h: a byte to 5000:0000, OUT 90h, a byte to 5000:0001.
device_page:
    push es
    mov ax, 0x5000
    mov es, ax
    mov byte [es:0], 0x11
    out 0x90, al
    mov byte [es:1], 0x22
    pop es
    iret

; INT 66h: AX := the word at FFFF:0010, which is 0000:0000 with A20 off.
top_of_memory:
    push es
    mov ax, 0xFFFF
    mov es, ax
    mov ax, [es:0x10]
    pop es
    iret

; INT 6Ah: two divisions by zero in a row; the routine on vector 0 skips each (2 bytes).
two_divisions:
    xor dx, dx
    xor cx, cx
    mov ax, 1
    div cx
    div cx
    iret

; INT 6Bh: EAX := 12345678h, INT 71h (whatever is behind it), then AX := the high half of EAX.
thirty_two_bits:
    mov eax, 0x12345678
    int 0x71
    shr eax, 16
    iret

; INT 6Ch: five bytes of 33h from ES:DI on, with one REP STOSB.
repeated_store:
    mov cx, 5
    mov al, 0x33
    rep stosb
    iret

end_of_program:
