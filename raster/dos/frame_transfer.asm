; LUMO3D.COM's frame transfer (function 100): the twin of transfer_frame's loop in
; raster/frame_transfer.cpp, which the host build runs. Each chunk of 16 frame bytes (two groups
; of eight) becomes a doubleword of each plane, planes 0 to 3 in that order, by the same exchanges
; of index bits: a transpose of the four doublewords' bytes (XCHG of byte registers, rotations),
; then three exchanges of bits within the bytes, shifts and masks only.
;
; Called from C++ as a 32-bit cdecl function; keeps EBX, ESI, EDI, EBP, DS and ES. Planes 0 and 1
; are A800:x and A800:8000h + x (B000:x), plane 2 B800:x through FS, plane 3 E000:x through GS.

bits 16
cpu 386

section .text progbits alloc exec nowrite align=1

PLANES_0_AND_1 equ 0A800h
PLANE_1        equ 8000h            ; plane 1 from plane 0's segment
PLANE_2        equ 0B800h
PLANE_3        equ 0E000h
CHUNKS         equ 64000 / 16
PLANE_BYTES    equ 16000

; t = ((a << s) ^ b) & mask; b ^= t; a ^= t >> s (the positions of b whose index bit is set
; take a's with it clear), EBP the t.
%macro exchange_crossed 4
    mov ebp, %1
    shl ebp, %3
    xor ebp, %2
    and ebp, %4
    xor %2, ebp
    shr ebp, %3
    xor %1, ebp
%endmacro

; t = ((a >> s) ^ b) & mask; b ^= t; a ^= t << s.
%macro exchange_straight 4
    mov ebp, %1
    shr ebp, %3
    xor ebp, %2
    and ebp, %4
    xor %2, ebp
    shl ebp, %3
    xor %1, ebp
%endmacro

; void lumo3d_transfer_planes(FarPtr frame)
global lumo3d_transfer_planes
lumo3d_transfer_planes:
    push ebp
    push esi
    push edi
    push ebx
    push ds
    push es
    mov bp, sp
    mov si, [bp + 24]               ; the frame: above the saved registers and the return address
    mov ax, [bp + 26]
    mov dx, PLANES_0_AND_1
    mov es, dx
    mov dx, PLANE_2
    mov fs, dx
    mov dx, PLANE_3
    mov gs, dx
    xor di, di
    mov ds, ax
    ; A frame that runs past the end of its segment from an offset that is no multiple of 4 has
    ; a doubleword across offset FFFFh: its chunk goes through a copy on the stack.
    test si, 3
    jz .whole
    cmp si, 10000h - 64000
    jbe .whole
    mov cx, 0FFFFh
    sub cx, si
    shr cx, 4
    call chunks
    sub sp, 16
    mov bx, sp
    mov cx, 16
.copy:
    mov al, [si]
    mov [ss:bx], al
    inc si
    inc bx
    loop .copy
    mov ax, ds
    mov dx, si
    mov si, sp
    mov bx, ss
    mov ds, bx
    mov cx, 1
    call chunks
    mov ds, ax
    mov si, dx
    add sp, 16
    mov cx, PLANE_BYTES
    sub cx, di
    shr cx, 2
    call chunks
    jmp short .done
.whole:
    mov cx, CHUNKS
    call chunks
.done:
    pop es
    pop ds
    pop ebx
    pop edi
    pop esi
    pop ebp
    o32 ret

; DS:SI = the next chunk of the frame, DI = its offset in the planes, CX = chunks (0 or more):
; their planes' doublewords, SI and DI past them. EDI's upper half counts the chunks up to its
; carry. Keeps AX and DX.
chunks:
    test cx, cx
    jnz .some
    ret
.some:
    push ax
    push dx
    neg cx
    movzx ecx, cx
    shl ecx, 16
    movzx edi, di
    or edi, ecx
.chunk:
    mov eax, [si]
    mov ebx, [si + 4]
    mov ecx, [si + 8]
    mov edx, [si + 12]
    add si, 16
    ; the bytes transposed: bytes j of the four doublewords into one
    xchg ah, bl
    xchg ch, dl
    ror eax, 16
    ror ebx, 16
    ror ecx, 16
    ror edx, 16
    xchg ah, bl
    xchg ch, dl
    ror eax, 16
    xchg ax, cx
    ror eax, 16
    ror ebx, 16
    xchg bx, dx
    ror ebx, 16
    ; EDX becomes plane 0's doubleword, EBX plane 1's, ECX plane 2's and EAX plane 3's once the
    ; bits within their bytes are exchanged
    exchange_crossed edx, ebx, 4, 0F0F0F0F0h
    exchange_crossed ecx, eax, 4, 0F0F0F0F0h
    exchange_straight edx, ecx, 2, 33333333h
    exchange_straight ebx, eax, 2, 33333333h
    exchange_straight edx, ebx, 1, 55555555h
    exchange_straight ecx, eax, 1, 55555555h
    mov [es:di], edx
    mov [es:di + PLANE_1], ebx
    mov [fs:di], ecx
    mov [gs:di], eax
    add edi, 10004h
    jnc near .chunk
    pop dx
    pop ax
    ret
