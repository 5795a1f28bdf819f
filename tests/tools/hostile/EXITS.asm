; Ends at once with exit status 0: nothing stays resident.
    org 100h
    mov ax, 4C00h
    int 21h
