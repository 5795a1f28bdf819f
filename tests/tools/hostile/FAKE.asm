; Looks resident as LUMO3D does: hooks interrupt 7Ah and keeps the identifier where a later copy
; looks for it, but its service returns at once, answering nothing.
    org 100h
    mov dx, service
    mov ax, 257Ah
    int 21h
    mov ax, 3100h
    mov dx, 20h
    int 21h
service:
    iret
    align 16
    db "lumo3Dsystem0030", 0
