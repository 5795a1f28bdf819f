; Jumps to itself for ever (EB FE).
    org 100h
here:
    jmp short here
