; NORMAL.COM: the service from assembly with lumo3d.inc. It normalises (3, 4, 0) with
; function 32 and prints the three components of the result, then exits with 0.
; nasm -f bin -I sdk/ -o NORMAL.COM normal.asm

%include "lumo3d.inc"

bits 16
cpu 386
org 100h

start:
    mov word [block + SourceDestinationBlock.source], source
    mov [block + SourceDestinationBlock.source + 2], ds
    mov word [block + SourceDestinationBlock.destination], result
    mov [block + SourceDestinationBlock.destination + 2], ds
    mov ax, LUMO3D_NORMALIZE_VECTOR
    mov bx, ds                      ; the block's segment in BX
    mov cx, block                   ; its offset in CX
    int LUMO3D_SERVICE_VECTOR       ; keeps the 16-bit registers, not FS, GS or the upper halves

    mov si, result
    mov cx, 3
.component:
    lodsw
    call print_number
    loop .component
    mov dx, line_end
    mov ah, 09h
    int 21h
    mov ax, 4C00h
    int 21h

; AX as a signed decimal number after a blank.
print_number:
    push cx
    push si
    mov di, digits_end
    mov bx, ax
    test ax, ax
    jns .positive
    neg ax
.positive:
    mov cx, 10
.digit:
    xor dx, dx
    div cx
    add dl, '0'
    dec di
    mov [di], dl
    test ax, ax
    jnz .digit
    test bx, bx
    jns .sign_done
    dec di
    mov byte [di], '-'
.sign_done:
    dec di
    mov byte [di], ' '
    mov dx, di
    mov ah, 09h
    int 21h
    pop si
    pop cx
    ret

source:     istruc Vector3
                at Vector3.x, dw 3
                at Vector3.y, dw 4
                at Vector3.z, dw 0
            iend
result:     times Vector3_size db 0
block:      times SourceDestinationBlock_size db 0
digits:     times 8 db 0
digits_end: db '$'
line_end:   db 13, 10, '$'
