; A .COM program that runs off the end of its segment: sixteen NOPs at CS:FFF0, jumped to. A
; 386 faults on fetching past offset FFFFh (the real-mode segment limit).
bits 16
org 0x100
    mov di, 0xFFF0
    mov cx, 16
    mov al, 0x90
    rep stosb
    jmp 0xFFF0
