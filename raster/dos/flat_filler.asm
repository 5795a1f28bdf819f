; LUMO3D.COM's flat filler from the horizontal reject on: the twins of the edge mapping, clipping
; and walk of fill_flat_polygon and add_edge and of fill_spans in raster/flat_filler.cpp, which
; the host build runs.
;
; Called from C++ as 32-bit cdecl functions; they keep EBX, ESI, EDI, EBP, DS and ES (ES = DS,
; the data segment, where the edge tables lie).

%include "platform/dos/routine_frame.inc"

bits 16
cpu 386

section .text progbits alloc exec nowrite align=1

FRAME_COLUMNS equ 320
LAST_COLUMN   equ FRAME_COLUMNS - 1
UP_TABLE      equ 800                   ; edge_x_up after edge_x_down in EdgeTables

; void lumo3d_fill_spans(FarPtr frame, const EdgeTables* tables, uint32_t first_row,
;                        uint32_t last_row, uint32_t colour)
; Rows first_row to last_row (within the tables, first_row at most last_row) of the frame:
; each from the lesser to the greater of its two entries, both ends, clipped to columns 0 to
; 319; a row wholly outside them is left. The entries are read row by row, after the spans
; above have been written, as the C++ reads them.
global lumo3d_fill_spans
lumo3d_fill_spans:
    enter_routine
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
    return_from_routine

; int32_t lumo3d_fill_flat_edges(FarPtr polygon, int32_t n, int32_t x_shift, int32_t y_shift,
;                                int32_t top, int32_t bottom, int32_t rel_min_x, int32_t rel_max_x,
;                                EdgeTables* tables)
; Steps 2 to 9 of the filler, the twin of fill_flat_polygon's from the horizontal reject on: each
; edge mapped (x + x_shift, (y_shift - y) >> 1), cut to rows top .. bottom, halved and walked into
; its table, the extents grown. -> 1 when rows are to be filled, 0 when none are (rejected, or no
; edge reached the rows). Every product and quotient is the C++'s: a clip's product in EDX:EAX, its
; quotient within the edge; the slope of a run wider than 32767 columns by long division, and its
; walk, where the ends or the slope leave 16 and 32 bits, in 64 bits with each entry held to
; -32768 .. 32767. The vertices are read a byte at a time, their offsets wrapping within the
; segment, so that a word across offset FFFFh reads as the C++ reads it.
%define FE_POLY_OFF word [bp + 22]
%define FE_POLY_SEG word [bp + 24]
%define FE_N        word [bp + 26]
%define FE_X_SHIFT  dword [bp + 30]
%define FE_Y_SHIFT  dword [bp + 34]
%define FE_TOP      dword [bp + 38]
%define FE_BOTTOM   dword [bp + 42]
%define FE_MIN_X    word [bp + 46]
%define FE_MAX_X    word [bp + 50]
%define FE_TABLES   word [bp + 54]
%define FE_AX       dword [bp - 4]
%define FE_AY       dword [bp - 8]
%define FE_BX       dword [bp - 12]
%define FE_BY       dword [bp - 16]
%define FE_K        word [bp - 18]
%define FE_TABLE    word [bp - 20]
%define FE_CUT      word [bp - 22]
%define FE_SLOPE_HI dword [bp - 26]
%define FE_LOCALS   26
SPAN_TOP_ROW    equ 1600                ; in EdgeTables
SPAN_BOTTOM_ROW equ 1602

; BX = a vertex's offset -> AX = the word %1 bytes on, read a byte at a time.
%macro vertex_word 1
    mov al, [fs:bx + %1]
    mov ah, [fs:bx + %1 + 1]
%endmacro

; BX = a vertex's offset -> EAX = its mapped x, EDX = its row. Uses nothing else.
%macro mapped_vertex 0
    vertex_word 2
    movsx edx, ax
    neg edx
    add edx, FE_Y_SHIFT
    sar edx, 1
    vertex_word 0
    movsx eax, ax
    add eax, FE_X_SHIFT
%endmacro

; Jumps to %1 unless EAX lies within -32768 .. 32767. Uses EDX.
%macro jump_unless_fits16 1
    lea edx, [eax + 32768]
    cmp edx, 65535
    ja %1
%endmacro

global lumo3d_fill_flat_edges
lumo3d_fill_flat_edges:
    enter_routine
    sub sp, FE_LOCALS
    mov fs, FE_POLY_SEG
    xor eax, eax
    cmp FE_N, 0
    jle near .return                    ; no vertices: the horizontal reject's
    ; The sides of the window.
    mov bx, FE_POLY_OFF
    add bx, 6
    mov cx, FE_N
    xor si, si                          ; bit 0: one lies right of the window's left side, bit 1: one left of its right side
.scan:
    vertex_word 0
    cmp ax, FE_MIN_X
    jl .left_of_left
    or si, 1
.left_of_left:
    cmp ax, FE_MAX_X
    jg .right_of_right
    or si, 2
.right_of_right:
    add bx, 4
    loop .scan
    xor eax, eax
    cmp si, 3
    jne near .return                    ; wholly left or right of the window

    mov FE_K, 0
.edge:
    mov bx, FE_K
    shl bx, 2
    add bx, FE_POLY_OFF
    add bx, 6
    mapped_vertex
    mov FE_AX, eax
    mov FE_AY, edx
    mov ax, FE_K
    inc ax
    cmp ax, FE_N
    jne .next_vertex
    xor ax, ax
.next_vertex:
    mov bx, ax
    shl bx, 2
    add bx, FE_POLY_OFF
    add bx, 6
    mapped_vertex
    mov FE_BX, eax
    mov FE_BY, edx
    ; horizontal: left to the edges on either side
    cmp edx, FE_AY
    je near .next_edge
    mov ax, FE_TABLES
    mov FE_TABLE, ax                    ; edge_x_down
    jg .downward
    mov eax, FE_AX                      ; up the screen: the ends exchanged, edge_x_up
    xchg eax, FE_BX
    mov FE_AX, eax
    mov eax, FE_AY
    xchg eax, FE_BY
    mov FE_AY, eax
    add FE_TABLE, UP_TABLE
.downward:
    mov eax, FE_TOP
    cmp eax, FE_BY
    jg near .next_edge
    mov eax, FE_BOTTOM
    cmp eax, FE_AY
    jl near .next_edge
    mov FE_CUT, 0
    mov eax, FE_TOP
    cmp eax, FE_AY
    jle .top_kept
    sub eax, FE_AY                      ; (top - a.y) (b.x - a.x) / (b.y - a.y)
    mov ecx, FE_BX
    sub ecx, FE_AX
    imul ecx
    mov ecx, FE_BY
    sub ecx, FE_AY
    idiv ecx
    add FE_AX, eax
    mov eax, FE_TOP
    mov FE_AY, eax
    mov FE_CUT, 1
.top_kept:
    mov eax, FE_BOTTOM
    cmp eax, FE_BY
    jge .bottom_kept
    sub eax, FE_BY                      ; (bottom - b.y) (a.x - b.x) / (a.y - b.y)
    mov ecx, FE_AX
    sub ecx, FE_BX
    imul ecx
    mov ecx, FE_AY
    sub ecx, FE_BY
    idiv ecx
    add FE_BX, eax
    mov eax, FE_BOTTOM
    mov FE_BY, eax
    mov FE_CUT, 1
.bottom_kept:
    mov eax, FE_AY
    cmp FE_CUT, 0
    je .not_cut_to_a_row
    cmp eax, FE_BY
    je near .next_edge                  ; cut down to the one row it shares with the window's side
.not_cut_to_a_row:
    sar FE_AX, 1
    sar FE_BX, 1
    mov si, FE_TABLES
    cmp ax, [si + SPAN_TOP_ROW]
    jge .top_row_kept
    mov [si + SPAN_TOP_ROW], ax
.top_row_kept:
    mov eax, FE_BY
    cmp ax, [si + SPAN_BOTTOM_ROW]
    jle .bottom_row_kept
    mov [si + SPAN_BOTTOM_ROW], ax
.bottom_row_kept:
    ; the slope ((b.x - a.x) << 16) / (b.y - a.y), toward zero, into EAX (low) and FE_SLOPE_HI
    mov eax, FE_BX
    sub eax, FE_AX
    mov ecx, FE_BY
    sub ecx, FE_AY                      ; above 0: a.y is above b.y
    mov esi, eax
    jump_unless_fits16 .wide_slope
    shl eax, 16
    cdq
    idiv ecx
    cdq
    mov FE_SLOPE_HI, edx
    jmp short .slope_found
.wide_slope:                            ; |b.x - a.x| << 16 below 2^34: two unsigned divisions
    mov eax, esi
    test eax, eax
    jns .wide_positive
    neg eax
.wide_positive:
    mov edx, eax
    shl eax, 16
    shr edx, 16
    push eax
    mov eax, edx
    xor edx, edx
    div ecx
    mov FE_SLOPE_HI, eax
    pop eax
    div ecx
    test esi, esi
    jns .slope_found
    not FE_SLOPE_HI                     ; the quotient negated: toward zero either side
    neg eax
    jnz .slope_found
    inc FE_SLOPE_HI
.slope_found:
    mov di, FE_TABLE
    add di, [bp - 8]                    ; the first row's entry: a.y, whose upper half is 0
    add di, [bp - 8]
    inc cx                              ; rows
    ; 16-bit ends and a 32-bit slope walk in 32 bits, as the C++ does
    mov ebx, eax
    sar ebx, 31
    cmp ebx, FE_SLOPE_HI
    jne .wide_walk
    mov ebx, eax
    mov eax, FE_AX
    jump_unless_fits16 .wide_walk_slope_in_ebx
    mov eax, FE_BX
    jump_unless_fits16 .wide_walk_slope_in_ebx
    mov eax, ebx
    mov bx, ax                          ; the slope's fraction in BX, its whole part in SI
    shr eax, 16
    mov si, ax
    mov ax, [bp - 4]                    ; x: its whole part in AX (a.x), its fraction in DX
    xor dx, dx
.row:
    stosw
    add dx, bx
    adc ax, si
    dec cx
    jnz .row
    jmp short .next_edge
.wide_walk_slope_in_ebx:
    mov eax, ebx
.wide_walk:                             ; x in EBX:ESI, 64 bits; each entry x >> 16 held to 16 bits
    mov edx, eax                        ; the slope's low half
    mov esi, FE_AX
    mov ebx, esi
    sar ebx, 16
    shl esi, 16
.wide_row:
    mov eax, esi
    sar eax, 31
    cmp eax, ebx
    jne .wide_held
    mov eax, esi
    shr eax, 16
    jmp short .wide_store
.wide_held:
    mov ax, 32767
    test ebx, ebx
    jns .wide_store
    mov ax, -32768
.wide_store:
    stosw
    add esi, edx
    adc ebx, FE_SLOPE_HI
    dec cx
    jnz .wide_row
.next_edge:
    inc FE_K
    mov ax, FE_K
    cmp ax, FE_N
    jl near .edge
    mov si, FE_TABLES
    xor eax, eax
    mov dx, [si + SPAN_TOP_ROW]
    cmp dx, [si + SPAN_BOTTOM_ROW]
    jg .return
    inc eax
.return:
    mov sp, bp
    return_from_routine
