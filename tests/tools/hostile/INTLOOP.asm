; Asks DOS for its version for ever: each call costs the budget as a thousand instructions, so
; the loop ends at the budget after some hundred rounds instead of running for minutes.
bits 16
org 0x100
again:
    mov ah, 0x30
    int 0x21
    jmp again
