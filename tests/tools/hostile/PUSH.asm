; Pushes for ever: the stack wraps round its segment and overwrites the program.
    org 100h
again:
    push ax
    jmp again
