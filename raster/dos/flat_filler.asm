; LUMO3D.COM's inner loops of the flat filler: the twins of the edge walk of add_edge and of
; fill_spans in raster/flat_filler.cpp, which the host build runs. The filler's C++ still maps,
; clips and divides each edge, and hands over the loops of its rows.
;
; Called from C++ as 32-bit cdecl functions; they keep EBX, ESI, EDI, EBP, DS and ES (ES = DS,
; the data segment, where the edge tables lie).

bits 16
cpu 386

section .text progbits alloc exec nowrite align=1

FRAME_COLUMNS equ 320
LAST_COLUMN   equ FRAME_COLUMNS - 1
UP_TABLE      equ 800                   ; edge_x_up after edge_x_down in EdgeTables

; void lumo3d_walk_edge(int16_t* entry, uint32_t rows, int32_t x, int32_t slope)
; rows (1 or more) entries from `entry` on: the upper word of the 16.16 x of each row, x
; stepping by slope. The caller keeps the walk where 32 bits hold it.
global lumo3d_walk_edge
lumo3d_walk_edge:
    push ebp
    push esi
    push edi
    push ebx
    mov bp, sp
    mov di, [bp + 20]                   ; above the saved registers and the return address
    mov cx, [bp + 24]
    mov dx, [bp + 28]                   ; x: the fraction in DX, the whole part in AX
    mov ax, [bp + 30]
    mov bx, [bp + 32]                   ; the slope: its fraction in BX, its whole part in SI
    mov si, [bp + 34]
.row:
    stosw
    add dx, bx
    adc ax, si
    dec cx
    jnz .row
    pop ebx
    pop edi
    pop esi
    pop ebp
    o32 ret

; void lumo3d_fill_spans(FarPtr frame, const EdgeTables* tables, uint32_t first_row,
;                        uint32_t last_row, uint32_t colour)
; Rows first_row to last_row (within the tables, first_row at most last_row) of the frame:
; each from the lesser to the greater of its two entries, both ends, clipped to columns 0 to
; 319; a row wholly outside them is left. The entries are read row by row, after the spans
; above have been written, as the C++ reads them.
global lumo3d_fill_spans
lumo3d_fill_spans:
    push ebp
    push esi
    push edi
    push ebx
    push es
    mov bp, sp
    mov di, [bp + 22]                   ; the frame's offset, then each row's
    mov es, [bp + 24]
    mov si, [bp + 26]                   ; the tables
    mov ax, [bp + 30]                   ; the first row
    mov cx, [bp + 34]
    sub cx, ax
    inc cx                              ; rows
    add si, ax
    add si, ax                          ; the first row's entry of edge_x_down
    mov dx, FRAME_COLUMNS
    mul dx
    add di, ax
    mov bp, [bp + 38]                   ; the colour in BP's low byte
    ; ESI's upper half counts the rows up to its carry
    neg cx
    movzx ecx, cx
    shl ecx, 16
    movzx esi, si
    or esi, ecx
.row:
    mov ax, [si]
    mov dx, [si + UP_TABLE]
    cmp ax, dx
    jle .ordered
    xchg ax, dx
.ordered:                               ; AX the left end, DX the right
    test dx, dx
    js .next
    cmp ax, LAST_COLUMN
    jg .next
    test ax, ax
    jns .left_clipped
    xor ax, ax
.left_clipped:
    cmp dx, LAST_COLUMN
    jle .right_clipped
    mov dx, LAST_COLUMN
.right_clipped:
    mov bx, di
    mov cx, dx
    sub cx, ax
    inc cx
    add di, ax
    mov ax, bp
    rep stosb
    mov di, bx
.next:
    add di, FRAME_COLUMNS
    add esi, 10002h
    jnc .row
    pop es
    pop ebx
    pop edi
    pop esi
    pop ebp
    o32 ret
