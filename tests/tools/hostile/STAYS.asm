; Stays resident as LUMO3D does, with exit status 0, but hooks no interrupt: a program in
; LUMO3D.COM's place that a caller must not take for the service.
    org 100h
    mov ax, 3100h
    mov dx, 10h
    int 21h
