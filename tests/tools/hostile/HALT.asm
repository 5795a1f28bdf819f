; Halts the processor at once.
    org 100h
    hlt
