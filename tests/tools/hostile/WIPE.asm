; Wipes memory from 0000:0000 on (the vector table first), then goes on running.
    org 100h
    xor ax, ax
    mov es, ax
    xor di, di
    mov cx, 0FFFFh
    rep stosb
    int 21h
