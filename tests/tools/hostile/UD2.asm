; An invalid opcode (UD2).
    org 100h
    ud2
