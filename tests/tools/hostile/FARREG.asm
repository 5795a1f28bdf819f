; A far call and a far jump through a register (FF D8, FF E8 with prefixes): invalid opcodes,
; which the emulator aborts on while translating them unless the processor catches the abort.
; Only the first runs.
bits 16
org 0x100
    db 0x66, 0x2E, 0xFF, 0xD8      ; call far eax, with an operand-size and a segment prefix
    db 0xFF, 0xE9                  ; jmp far cx
    db 0xFF, 0xDF                  ; call far di
