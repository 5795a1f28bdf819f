; LUMO3D.COM's rows of the texture filler (step 7 of fill_textured in raster/texture_filler.cpp,
; whose C++ the host build runs; the C++ here builds the edge table and maps the pages first).
; Each row between the first two entries active on it: their crossings and texture coordinates
; by the divisions the definition makes (t and the column, slopes given), du and dv, the cut at
; the frame's sides, then the texels. A texel's offset, (v >> 13) row_length + (u >> 13) mod
; 65536, is stepped exactly from column to column: the 13-bit fractions of u and v carried in
; the top of 16-bit registers, their carries into the offset.
;
; Called from C++ as a 32-bit cdecl function; keeps EBX, ESI, EDI, EBP, DS and ES. The frame is
; written through ES, the texture read through FS.

bits 16
cpu 386

section .text progbits alloc exec nowrite align=1

TEXTURE_ONE    equ 8192
FRACTION_BITS  equ 13
FLAT_COLUMN    equ 32000
FRAME_COLUMNS  equ 320
LAST_COLUMN    equ 319

; EdgeEntry (raster/texture_filler.cpp)
E_FIRST equ 0
E_LAST  equ 2
E_XS    equ 4
E_YS    equ 8
E_XE    equ 12
E_YE    equ 16
E_US    equ 20
E_VS    equ 24
E_UE    equ 28
E_VE    equ 32
E_SLOPE equ 36
E_SIZE  equ 40

; The arguments above the saved registers (EBP, ESI, EDI, EBX, ES: 18 bytes) and the return address.
%define ARG_ENTRIES    word [bp + 22]
%define ARG_COUNT      word [bp + 26]
%define ARG_TOP        word [bp + 30]
%define ARG_BOTTOM     word [bp + 34]
%define ARG_FRAME_OFF  word [bp + 38]
%define ARG_FRAME_SEG  word [bp + 40]
%define ARG_TEXTURE    word [bp + 42]
%define ARG_ROW_LENGTH word [bp + 46]
%define ARG_ZERO       word [bp + 50]   ; 1: a texel of 0 is not written

; Locals below BP.
%define L_ROW    word [bp - 2]
%define L_LEFT   word [bp - 4]          ; the two active entries
%define L_RIGHT  word [bp - 6]
%define L_XL     dword [bp - 10]
%define L_UL     dword [bp - 14]
%define L_VL     dword [bp - 18]
%define L_XR     dword [bp - 22]
%define L_UR     dword [bp - 26]
%define L_VR     dword [bp - 30]
%define L_DU     dword [bp - 34]
%define L_DV     dword [bp - 38]
%define L_U_STEP word [bp - 40]         ; the fraction of u's step, in the top 13 bits
%define L_V_STEP word [bp - 42]
%define L_COUNT  word [bp - 44]         ; texels of the row
%define LOCALS   44

; void lumo3d_texture_rows(const EdgeEntry* entries, uint32_t count, uint32_t top, uint32_t bottom,
;                          FarPtr frame, uint32_t texture_segment, int32_t row_length,
;                          uint32_t transparent)
global lumo3d_texture_rows
lumo3d_texture_rows:
    push ebp
    push esi
    push edi
    push ebx
    push es
    mov bp, sp
    sub sp, LOCALS
    mov fs, ARG_TEXTURE
    mov es, ARG_FRAME_SEG
    mov ax, ARG_TOP
    mov L_ROW, ax
.row:
    mov ax, L_ROW
    cmp ax, ARG_BOTTOM
    jg near .done
    ; the first two entries active on the row
    mov si, ARG_ENTRIES
    mov cx, ARG_COUNT
    xor dx, dx                          ; found
.find:
    jcxz .next_row_near
    cmp ax, [si + E_FIRST]
    jl .not_active
    cmp ax, [si + E_LAST]
    jg .not_active
    test dx, dx
    jnz .second
    mov L_LEFT, si
    inc dx
    jmp short .not_active
.second:
    mov L_RIGHT, si
    jmp short .found
.not_active:
    add si, E_SIZE
    dec cx
    jmp short .find
.next_row_near:
    jmp .next_row
.found:
    mov si, L_LEFT
    call crossing
    mov L_XL, ecx
    mov L_UL, eax
    mov L_VL, edx
    mov si, L_RIGHT
    call crossing
    mov L_XR, ecx
    mov L_UR, eax
    mov L_VR, edx
    ; steps: (right - left) / (XR - XL); a row whose ends meet draws nothing
    mov ebx, ecx
    sub ebx, L_XL
    jz .next_row_near
    sub eax, L_UL
    cdq
    idiv ebx
    mov L_DU, eax
    mov eax, L_VR
    sub eax, L_VL
    cdq
    idiv ebx
    mov L_DV, eax
    mov eax, L_XL
    mov ecx, L_XR
    cmp eax, ecx
    jg .leftward
    ; rightward from XL
    cmp ecx, 0
    jl .next_row_near
    cmp eax, LAST_COLUMN
    jg .next_row_near
    test eax, eax
    jns .right_started
    neg eax                             ; the columns left of the frame: u, v advanced past them
    mov ebx, eax
    imul eax, L_DU
    add L_UL, eax
    imul ebx, L_DV
    add L_VL, ebx
    xor eax, eax
.right_started:
    cmp ecx, LAST_COLUMN
    jle .right_ended
    mov ecx, LAST_COLUMN
.right_ended:
    sub cx, ax
    inc cx
    mov L_COUNT, cx
    mov ebx, L_DU
    mov edx, L_DV
    call prepare
    jmp .texels_rightward
.leftward:
    cmp eax, 0
    jl .next_row_near
    cmp ecx, LAST_COLUMN
    jg .next_row_near
    test ecx, ecx
    jns .left_ended
    xor ecx, ecx
.left_ended:
    cmp eax, LAST_COLUMN
    jle .left_started
    sub eax, LAST_COLUMN                ; the columns right of the frame: u, v taken back past them
    mov ebx, eax
    imul eax, L_DU
    sub L_UL, eax
    imul ebx, L_DV
    sub L_VL, ebx
    mov eax, LAST_COLUMN
.left_started:
    mov dx, ax
    sub dx, cx
    inc dx
    mov L_COUNT, dx
    mov ebx, L_DU
    neg ebx
    mov edx, L_DV
    neg edx
    call prepare
    jmp .texels_leftward

.next_row:
    inc L_ROW
    jmp .row
.done:
    mov sp, bp
    pop es
    pop ebx
    pop edi
    pop esi
    pop ebp
    o32 ret

.texels_rightward:
    cmp ARG_ZERO, 0
    jne .transparent_rightward
    call texels_rightward
    jmp .next_row
.transparent_rightward:
    call texels_rightward_transparent
    jmp .next_row
.texels_leftward:
    cmp ARG_ZERO, 0
    jne .transparent_leftward
    call texels_leftward
    jmp .next_row
.transparent_leftward:
    call texels_leftward_transparent
    jmp .next_row

; SI = an entry, L_ROW the row -> ECX = its crossing column, EAX = u, EDX = v there (13
; fraction bits), by the definition's divisions. The products of t (at most 2 x 8192 on the
; rows an entry covers) and a texture coordinate difference (at most 255) are exact in 16 bits
; times 16. Uses EBX and EDI.
crossing:
    mov edi, [si + E_SLOPE]
    movsx eax, L_ROW
    sub eax, [si + E_YS]
    shl eax, FRACTION_BITS              ; (y - y_start) 8192
    mov ebx, eax
    test edi, edi
    jnz .sloped
    mov ecx, FLAT_COLUMN
    test eax, eax
    jg .column_found
    neg ecx
    jmp short .column_found
.sloped:
    cdq
    idiv edi
    mov ecx, eax
    add ecx, [si + E_XS]
.column_found:
    mov eax, ebx
    mov ebx, [si + E_YE]
    sub ebx, [si + E_YS]
    cdq
    idiv ebx                            ; t
    mov bx, ax
    mov ax, [si + E_UE]
    sub ax, [si + E_US]
    imul bx                             ; DX:AX = (u_end - u_start) t
    shl edx, 16
    mov dx, ax
    mov eax, [si + E_US]
    shl eax, FRACTION_BITS
    add eax, edx                        ; u
    push eax
    mov ax, [si + E_VE]
    sub ax, [si + E_VS]
    imul bx
    shl edx, 16
    mov dx, ax
    mov eax, [si + E_VS]
    shl eax, FRACTION_BITS
    add edx, eax                        ; v
    pop eax
    ret

; EAX = the row's first column, EBX = u's step a column, EDX = v's -> the texel loops' registers
; (see texel_loop): DI, BX, DX, CX, SI; the steps' fractions in L_U_STEP and L_V_STEP.
prepare:
    mov di, ARG_FRAME_OFF
    add di, ax
    push dx
    mov ax, L_ROW
    mov cx, FRAME_COLUMNS
    mul cx
    pop dx
    add di, ax                          ; the frame's byte of the first column
    mov eax, ebx
    shl eax, 16 - FRACTION_BITS
    mov L_U_STEP, ax                    ; the fraction of u's step, in the top 13 bits
    sar ebx, FRACTION_BITS              ; its whole part
    mov eax, edx
    shl eax, 16 - FRACTION_BITS
    mov L_V_STEP, ax
    sar edx, FRACTION_BITS
    mov ax, dx
    imul ax, ARG_ROW_LENGTH
    add bx, ax
    mov si, bx                          ; the offset's step but for the carries
    mov eax, L_VL
    sar eax, FRACTION_BITS
    imul ax, ARG_ROW_LENGTH
    mov ebx, L_UL
    sar ebx, FRACTION_BITS
    add bx, ax                          ; the first texel's offset
    mov edx, L_UL
    shl edx, 16 - FRACTION_BITS         ; u's fraction in the top 13 bits of DX
    mov ecx, L_VL
    shl ecx, 16 - FRACTION_BITS         ; v's in CX
    ret

; The texels of a row from DI: each the byte at FS:BX, the offset stepping by SI, by 1 more with
; a carry of u's fraction (DX) and by the row length more with one of v's (CX). The steps'
; fractions and the count lie on the stack above the return address; BP holds the row length.
%macro texel_loop 3                     ; %1 = name, %2 = inc or dec, %3 = 1: texel 0 kept out
%1:
    push word L_COUNT
    push word L_U_STEP
    push word L_V_STEP
    push bp
    mov bp, ARG_ROW_LENGTH
%%texel:
    mov al, [fs:bx]
%if %3
    test al, al
    jz %%kept
%endif
    mov [es:di], al
%%kept:
    %2 di
    add dx, [esp + 4]
    adc bx, si
    add cx, [esp + 2]
    sbb ax, ax
    and ax, bp
    add bx, ax
    dec word [esp + 6]
    jnz %%texel
    pop bp
    add sp, 6
    ret
%endmacro

texel_loop texels_rightward, inc, 0
texel_loop texels_rightward_transparent, inc, 1
texel_loop texels_leftward, dec, 0
texel_loop texels_leftward_transparent, dec, 1
