; A resident .COM program with one routine on vector 6Dh whose 80386 clocks the instruction
; timing table gives line by line (the clocks on the right; m is the next instruction's
; components). It reads DS:BX+SI and DS:BX+8 and writes four words from ES:DI on.
bits 16
cpu 386
org 0x100

start:
    mov ax, 0x256D
    mov dx, timed
    int 0x21
    mov dx, (end_of_program - start + 0x100 + 15) / 16
    mov ax, 0x3100
    int 0x21

timed:
    mov cx, 3               ; MOV r16, imm16                2
.again:
    add ax, [bx+si]         ; ADD r16, m16 6, two registers +1: 7, three times
    loop .again             ; LOOP taken 11 + m (ADD: opcode, ModR/M = 2): 13 twice; then 11
    mov cx, 4               ; 2
    rep stosw               ; REP STOS m16 5 + 5 × 4 = 25
    xor dx, dx              ; XOR r16, r16                 2 (ZF set)
    jz .taken               ; Jcc taken 7 + m (MOV: opcode, ModR/M, displacement = 3): 10
    hlt
.taken:
    mov dx, [bx+8]          ; MOV r16, m16                 4
    cmp dx, dx              ; CMP r16, r16                 2
    jnz .taken              ; Jcc not taken                3
    imul bx                 ; IMUL r/m16 9-22, the longest 22
    iret                    ; IRET, real mode              22

end_of_program:
