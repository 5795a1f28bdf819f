; Writes a far jump through a register (FF E8) into its own code while it runs and then runs
; it: the emulator aborts the host translating those bytes unless the processor catches it.
; The bytes are nowhere in memory when the program begins, not even as an immediate.
bits 16
org 0x100
    mov ax, 0xE8FE
    inc ax
    mov [target], ax
    mov ax, 0x1234
    jmp target
target:
    nop
    nop
    mov ax, 0x4C00
    int 0x21
