; LUMO3D.COM's rows of the texture filler (step 7 of fill_textured in raster/texture_filler.cpp,
; whose C++ the host build runs; the C++ here builds the edge table and maps the pages first).
; Each row between the first two entries active on it: their crossings and texture coordinates,
; du and dv, the cut at the frame's sides, then the texels.
;
; The rows go by runs on which no entry starts or ends, so the same two entries are the first
; two active on every row of a run. On a run each of the two entries is walked: its crossing
; column and its parameter t are quotients of (y - y_start) 8192 by the slope and by the rise,
; and from row to row those dividends move by 8192, so each quotient is carried as a whole part
; and a remainder, one division where the walk starts and additions after: exactly the
; truncated quotients the definition's divisions give. On the rows an entry covers the dividend
; has the sign of the rise (or is 0) and lies between 0 and 8192 rises, so the walks work on
; magnitudes; a walk whose dividend shrinks (an entry running up the frame) keeps the
; remainder's complement, divisor - 1 - remainder, which makes its carries the same test. u and
; v are u_start 8192 + (u_end - u_start) t and step with t. An entry that continues into the
; next run keeps its walk.
;
; A texel's offset, (v >> 13) row_length + (u >> 13) mod 65536, is stepped exactly from column
; to column: the 13-bit fractions of u and v carried in the top of 16-bit registers, their
; carries into the offset.
;
; Called from C++ as a 32-bit cdecl function; keeps EBX, ESI, EDI, EBP, DS and ES. The frame is
; written through ES, the texture read through FS; DS and SS are the same segment.

%include "platform/dos/routine_frame.inc"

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

; The walk of an entry: its crossing column, u and v on the row it stands at, and how each row
; moves them. A remainder is kept less its divisor (-divisor .. -1), so that adding the
; remainder's step leaves it negative exactly when there is no carry.
W_X       equ 0                         ; crossing column
W_U       equ 4
W_V       equ 8
W_X_REST  equ 12                        ; the column's remainder (less its divisor)
W_X_ADD   equ 16                        ; what the remainder grows by a row
W_X_DIV   equ 20                        ; the divisor, |slope|
W_X_STEP  equ 24                        ; the column's step a row without a carry
W_X_CARRY equ 28                        ; and with one
W_T_REST  equ 32                        ; t's remainder, step and divisor (|rise|)
W_T_ADD   equ 36
W_T_DIV   equ 40
W_U_STEP  equ 44                        ; u's and v's steps a row without and with a carry of t
W_U_CARRY equ 48
W_V_STEP  equ 52
W_V_CARRY equ 56
W_ENTRY   equ 60                        ; word: the entry walked, 0 for none
W_ROW     equ 62                        ; word: the row the walk stands at
W_SIZE    equ 64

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
%define L_ROW      word [bp - 2]        ; the run's first row
%define L_RUN_END  word [bp - 4]        ; the run's last row
%define L_RUN_LEFT word [bp - 6]        ; the run's rows after the one drawn
%define L_LEFT     word [bp - 8]        ; the first two entries active on the run
%define L_RIGHT    word [bp - 10]
%define L_WALK_L   word [bp - 12]       ; their walks
%define L_WALK_R   word [bp - 14]
%define L_ROW_BASE word [bp - 16]       ; the frame's offset of the row's column 0
%define L_LOOP     word [bp - 18]       ; the row's texel loop
%define L_LOOP_R   word [bp - 20]       ; the texel loops of the call, rightward and leftward,
%define L_LOOP_L   word [bp - 22]       ; for an even count of texels and for an odd one
%define L_LOOP_R_ODD word [bp - 24]
%define L_LOOP_L_ODD word [bp - 26]
%define L_DU       dword [bp - 30]
%define L_DV       dword [bp - 34]
%define L_DOWN     dword [bp - 38]      ; setup: 0 for an entry running down the frame, -1 up
WALK_0 equ -38 - W_SIZE
WALK_1 equ WALK_0 - W_SIZE
LOCALS equ -WALK_1

; EBX = |dividend|, ECX = the divisor -> EAX = the quotient, EDX = the remainder as a walk keeps
; it: less the divisor, or the complement's (-1 - remainder) for a walk running up (L_DOWN -1).
; A dividend of 0 (a walk from y_start) needs no division.
%macro quotient_kept 0
    xor eax, eax
    xor edx, edx
    test ebx, ebx
    jz %%divided
    mov eax, ebx
    div ecx
%%divided:
    xor edx, L_DOWN                     ; running up: the complement, negative
    js %%kept
    sub edx, ecx
%%kept:
%endmacro

; A texture coordinate's walk, %1 and %2 its start and end in the entry, %3 to %5 the walk's
; coordinate and steps: BX = t, CX = t's step a row without a carry -> the coordinate,
; start 8192 + (end - start) t, and its steps, the difference times t's. The difference (a byte's
; range) and t and its step (within +-8192) multiply exactly in 16 bits to 32. Keeps EBX, ECX.
%macro coordinate_walk 5
    mov ax, [si + %2]
    sub ax, [si + %1]
    mov [di + %5], ax                   ; the difference, for now
    imul bx
    shl edx, 16
    mov dx, ax
    mov eax, [si + %1]
    shl eax, FRACTION_BITS
    add eax, edx
    mov [di + %3], eax
    mov ax, [di + %5]
    imul cx
    shl edx, 16
    mov dx, ax
    mov [di + %4], edx
    movsx eax, word [di + %5]
    xor eax, L_DOWN
    sub eax, L_DOWN                     ; the difference, the way t moves
    add eax, edx
    mov [di + %5], eax
%endmacro

; DI = a walk, moved on one row; uses EAX, ECX, EDX. Written out in the row loop, called where a
; walk goes on into a new run.
%macro walk_step_of 0
    mov eax, [di + W_X_REST]
    add eax, [di + W_X_ADD]
    mov edx, [di + W_X_STEP]
    js %%column_stepped
    sub eax, [di + W_X_DIV]
    mov edx, [di + W_X_CARRY]
%%column_stepped:
    mov [di + W_X_REST], eax
    add [di + W_X], edx
    mov eax, [di + W_T_REST]
    add eax, [di + W_T_ADD]
    mov edx, [di + W_U_STEP]
    mov ecx, [di + W_V_STEP]
    js %%t_stepped
    sub eax, [di + W_T_DIV]
    mov edx, [di + W_U_CARRY]
    mov ecx, [di + W_V_CARRY]
%%t_stepped:
    mov [di + W_T_REST], eax
    add [di + W_U], edx
    add [di + W_V], ecx
%endmacro
; void lumo3d_texture_rows(const EdgeEntry* entries, uint32_t count, uint32_t top, uint32_t bottom,
;                          FarPtr frame, uint32_t texture_segment, int32_t row_length,
;                          uint32_t transparent)
global lumo3d_texture_rows
lumo3d_texture_rows:
    enter_routine
    sub sp, LOCALS
    mov fs, ARG_TEXTURE
    mov es, ARG_FRAME_SEG
    mov word [bp + WALK_0 + W_ENTRY], 0
    mov word [bp + WALK_1 + W_ENTRY], 0
    ; the texel loops, opaque or transparent
    mov ax, texels_rightward
    mov bx, texels_leftward
    mov cx, texels_rightward.odd
    mov dx, texels_leftward.odd
    cmp ARG_ZERO, 0
    je .loops_chosen
    mov ax, texels_rightward_transparent
    mov bx, texels_leftward_transparent
    mov cx, texels_rightward_transparent.odd
    mov dx, texels_leftward_transparent.odd
.loops_chosen:
    mov L_LOOP_R, ax
    mov L_LOOP_L, bx
    mov L_LOOP_R_ODD, cx
    mov L_LOOP_L_ODD, dx
    mov ax, ARG_TOP
    mov L_ROW, ax

.run:
    ; AX = the run's first row. Its last: the row before the next on which an entry starts, the
    ; last of an active entry, or the bottom.
    cmp ax, ARG_BOTTOM
    jg near .done
    mov si, ARG_ENTRIES
    mov cx, ARG_COUNT
    mov bx, ARG_BOTTOM
    xor dx, dx                          ; entries active
.scan:
    jcxz .scanned
    mov di, [si + E_FIRST]
    cmp ax, di
    jl .later
    cmp ax, [si + E_LAST]
    jg .scan_next
    cmp bx, [si + E_LAST]
    jle .end_kept
    mov bx, [si + E_LAST]
.end_kept:
    inc dx
    cmp dx, 2
    ja .scan_next
    je .second
    mov L_LEFT, si
    jmp short .scan_next
.second:
    mov L_RIGHT, si
    jmp short .scan_next
.later:
    dec di
    cmp bx, di
    jle .scan_next
    mov bx, di
.scan_next:
    add si, E_SIZE
    dec cx
    jmp short .scan
.scanned:
    mov L_RUN_END, bx
    cmp dx, 2
    jb near .run_done                   ; rows without two entries draw nothing
    sub bx, ax
    mov L_RUN_LEFT, bx
    mov cx, FRAME_COLUMNS
    mul cx
    add ax, ARG_FRAME_OFF
    mov L_ROW_BASE, ax
    ; the two walks: an entry's own where it stood on the row before, else a new one
    mov si, L_LEFT
    call walk_on
    mov L_WALK_L, di
    mov si, L_RIGHT
    call walk_on
    mov L_WALK_R, di
    cmp L_WALK_L, 0
    jne .left_walked
    lea di, [bp + WALK_0]
    cmp L_WALK_R, di
    jne .left_free
    lea di, [bp + WALK_1]
.left_free:
    mov L_WALK_L, di
    mov si, L_LEFT
    call walk_start
.left_walked:
    cmp L_WALK_R, 0
    jne .row
    lea di, [bp + WALK_0]
    cmp L_WALK_L, di
    jne .right_free
    lea di, [bp + WALK_1]
.right_free:
    mov L_WALK_R, di
    mov si, L_RIGHT
    call walk_start

.row:
    mov si, L_WALK_L
    mov di, L_WALK_R
    ; steps: (right - left) / (XR - XL); a row whose ends meet draws nothing
    mov ebx, [di + W_X]
    sub ebx, [si + W_X]
    jz near .row_done
    mov eax, [di + W_U]
    sub eax, [si + W_U]
    cdq
    idiv ebx
    mov L_DU, eax
    mov eax, [di + W_V]
    sub eax, [si + W_V]
    cdq
    idiv ebx
    mov L_DV, eax
    mov ecx, [si + W_X]                 ; the first column, XL
    mov eax, [si + W_U]
    mov edx, [si + W_V]
    test ebx, ebx
    js .leftward
    ; rightward from XL to XR
    add ebx, ecx
    js near .row_done                   ; XR left of the frame
    cmp ecx, LAST_COLUMN
    jg near .row_done
    test ecx, ecx
    jns .right_started
    mov edi, ecx                        ; the columns left of the frame: u, v advanced past them
    neg edi
    mov esi, edi
    imul edi, L_DU
    add eax, edi
    imul esi, L_DV
    add edx, esi
    xor ecx, ecx
.right_started:
    cmp ebx, LAST_COLUMN
    jle .right_ended
    mov ebx, LAST_COLUMN
.right_ended:
    sub bx, cx
    inc bx                              ; the texels
    mov di, L_LOOP_R
    mov si, L_LOOP_R_ODD
    jmp short .texels
.leftward:
    add ebx, ecx                        ; XR
    test ecx, ecx
    js near .row_done                   ; XL left of the frame
    cmp ebx, LAST_COLUMN
    jg near .row_done
    test ebx, ebx
    jns .left_ended
    xor ebx, ebx
.left_ended:
    cmp ecx, LAST_COLUMN
    jle .left_started
    mov edi, ecx                        ; the columns right of the frame: u, v taken back past them
    sub edi, LAST_COLUMN
    mov esi, edi
    imul edi, L_DU
    sub eax, edi
    imul esi, L_DV
    sub edx, esi
    mov ecx, LAST_COLUMN
.left_started:
    neg bx
    add bx, cx
    inc bx                              ; the texels
    neg dword L_DU                      ; the steps a column walked
    neg dword L_DV
    mov di, L_LOOP_L
    mov si, L_LOOP_L_ODD

.texels:
    ; ECX = the first column drawn, BX = the texels, EAX = u and EDX = v at the first, L_DU
    ; and L_DV their steps a column walked, DI and SI = the texel loop for an even and an odd
    ; count -> the loop's registers (see texel_loop)
    test bl, 1
    jz .even
    mov di, si
.even:
    mov L_LOOP, di
    mov di, L_ROW_BASE
    add di, cx                          ; the frame's byte of the first column
    inc bx
    shr bx, 1                           ; the pairs of texels
    neg bx
    shl ebx, 16
    mov bx, ARG_ROW_LENGTH
    push ebx                            ; EDX for the loop: the pairs, negative, and the row length
    mov ecx, eax
    shl ecx, 32 - FRACTION_BITS         ; u's fraction in the top 13 bits of ECX
    mov esi, edx
    shl esi, 16 - FRACTION_BITS
    mov cx, si                          ; v's in the top 13 bits of CX
    sar edx, FRACTION_BITS
    imul dx, bx                         ; v's row, times the row length in BX
    mov esi, L_DV
    sar esi, FRACTION_BITS
    imul si, bx                         ; and the rows of v's step
    mov ebx, eax
    sar ebx, FRACTION_BITS
    add bx, dx                          ; the first texel's offset
    mov eax, L_DU
    sar eax, FRACTION_BITS
    add ax, si                          ; the offset's step but for the carries
    mov esi, L_DU
    shl esi, 32 - FRACTION_BITS         ; the steps' fractions, the same way
    mov edx, L_DV
    shl edx, 16 - FRACTION_BITS
    mov si, dx
    pop edx
    call L_LOOP

.row_done:
    dec L_RUN_LEFT
    js .run_ended
    add L_ROW_BASE, FRAME_COLUMNS
    mov di, L_WALK_L
    walk_step_of
    mov di, L_WALK_R
    walk_step_of
    jmp .row
.run_ended:
    mov ax, L_RUN_END
    mov di, L_WALK_L
    mov [di + W_ROW], ax
    mov di, L_WALK_R
    mov [di + W_ROW], ax
.run_done:
    mov ax, L_RUN_END
    inc ax
    mov L_ROW, ax
    jmp .run

.done:
    mov sp, bp
    return_from_routine

; SI = an entry -> DI = its walk stepped onto L_ROW where it stood on the row before, else 0.
walk_on:
    mov ax, L_ROW
    dec ax
    lea di, [bp + WALK_0]
    cmp [di + W_ENTRY], si
    jne .other
    cmp [di + W_ROW], ax
    je walk_step
.other:
    lea di, [bp + WALK_1]
    cmp [di + W_ENTRY], si
    jne .none
    cmp [di + W_ROW], ax
    je walk_step
.none:
    xor di, di
    ret

; DI = a walk, moved on one row.
walk_step:
    walk_step_of
    ret

; SI = an entry, DI = a walk -> the walk of the entry from row L_ROW, by the divisions of the
; definition. Keeps SI and DI.
walk_start:
    mov [di + W_ENTRY], si
    movsx ebx, L_ROW
    sub ebx, [si + E_YS]
    shl ebx, FRACTION_BITS              ; (y - y_start) 8192: the dividend
    mov eax, [si + E_YE]
    sub eax, [si + E_YS]                ; the rise, never 0
    sar eax, 31
    mov L_DOWN, eax
    xor ebx, eax
    sub ebx, eax                        ; |dividend|
    ; the column: x_start + (dividend / slope), toward zero
    mov ecx, [si + E_SLOPE]
    test ecx, ecx
    jz near .flat
    mov edx, ecx
    sar edx, 31
    xor ecx, edx
    sub ecx, edx                        ; |slope|
    push edx                            ; the slope's sign
    mov [di + W_X_DIV], ecx
    quotient_kept
    mov [di + W_X_REST], edx
    mov edx, L_DOWN                     ; the quotient takes the signs of the rise and the slope
    xor edx, [esp]
    xor eax, edx
    sub eax, edx
    add eax, [si + E_XS]
    mov [di + W_X], eax
    xor eax, eax                        ; 8192 / |slope|: 0 rest 8192 for a steep edge
    mov edx, TEXTURE_ONE
    cmp ecx, edx
    ja .column_step_found
    xchg eax, edx
    div ecx
.column_step_found:
    mov [di + W_X_ADD], edx
    pop edx                             ; from row to row the column moves the slope's way
    xor eax, edx
    sub eax, edx
    mov [di + W_X_STEP], eax
    lea edx, [edx * 2 + 1]              ; the slope's way, +1 or -1
    add eax, edx
    mov [di + W_X_CARRY], eax
.t:
    ; t = |dividend| / |rise|
    mov ecx, [si + E_YE]
    sub ecx, [si + E_YS]
    xor ecx, L_DOWN
    sub ecx, L_DOWN                     ; |rise|
    mov [di + W_T_DIV], ecx
    mov eax, ecx
    shl eax, FRACTION_BITS
    cmp eax, ebx
    jne .t_divided
    mov eax, TEXTURE_ONE                ; on y_end t is 8192 rest 0 (the walk of an entry
    xor edx, edx                        ; running up, from its top row): no division
    xor edx, L_DOWN
    js .t_found
    sub edx, ecx
    jmp short .t_found
.t_divided:
    quotient_kept
.t_found:
    mov [di + W_T_REST], edx
    mov ebx, eax                        ; t
    mov eax, TEXTURE_ONE
    xor edx, edx
    div ecx
    mov [di + W_T_ADD], edx
    xor eax, L_DOWN
    sub eax, L_DOWN
    mov ecx, eax                        ; t's step a row, without a carry
    coordinate_walk E_US, E_UE, W_U, W_U_STEP, W_U_CARRY
    coordinate_walk E_VS, E_VE, W_V, W_V_STEP, W_V_CARRY
    ret
.flat:
    ; a zero slope: the column is 32000 on the rows below y_start, else -32000
    xor eax, eax
    mov [di + W_X_ADD], eax
    mov [di + W_X_STEP], eax
    mov [di + W_X_CARRY], eax
    dec eax
    mov [di + W_X_REST], eax
    mov dword [di + W_X], -FLAT_COLUMN
    cmp L_DOWN, 0
    jne .t                              ; running up: never below y_start
    test ebx, ebx
    jz .flat_from_start
    mov dword [di + W_X], FLAT_COLUMN
    jmp .t
.flat_from_start:
    ; on y_start now, below it from the next row on: one carry, then none for 2^31 rows
    mov dword [di + W_X_ADD], 1
    mov dword [di + W_X_DIV], 7FFFFFFFh
    mov dword [di + W_X_CARRY], 2 * FLAT_COLUMN
    jmp .t

; The texels of a row from DI: each the byte at FS:BX, the offset stepping by AX (kept in BP),
; by 1 more with a carry of u's fraction and by the row length (DX) more with one of v's, two
; texels a round, the top of EDX counting the rounds up to 0; an odd count enters at the second
; texel of a round (the loop's .odd). The two fractions share ECX, u's in the top 13 bits of its
; upper half, v's in the top 13 bits of CX, and step together by ESI, laid out the same: u's
; carry leaves the top, v's lands in bit 16, which u's fraction leaves clear, and is taken from
; there. So every step lives in a register, and the code never changes.
%macro texel 2                          ; %1 = inc or dec, %2 = 1: texel 0 kept out
    mov al, [fs:bx]
%if %2
    test al, al
    jz %%kept
%endif
    mov [es:di], al
%%kept:
    %1 di
    add ecx, esi                        ; u's carry into CF, v's into bit 16
    adc bx, bp
    btr ecx, 16
    sbb ax, ax
    and ax, dx
    add bx, ax
%endmacro
%macro texel_loop 3                     ; %1 = name, %2 = inc or dec, %3 = 1: texel 0 kept out
%1:
    push bp
    mov bp, ax
%%round:
    texel %2, %3
%%second:
    texel %2, %3
    add edx, strict dword 10000h
    jnc %%round
    pop bp
    ret
%1.odd:
    push bp
    mov bp, ax
    jmp short %%second
%endmacro

texel_loop texels_rightward, inc, 0
texel_loop texels_rightward_transparent, inc, 1
texel_loop texels_leftward, dec, 0
texel_loop texels_leftward_transparent, dec, 1

; int32_t lumo3d_texture_vertices(FarPtr polygon, int32_t n, ScreenPoint* points)
; Steps 1 and 2 of fill_textured for n (1 to 14) vertices: each vertex's frame coordinates,
; x := (x + 320) / 2 and y := (200 - y) / 2 toward zero from 32-bit sums, into `points` and back
; into the polygon -> 1 where a vertex lies on the frame's side of each of its four sides, else
; 0. The vertices wrap within the polygon's segment; one that runs past offset FFFFh is read
; and written byte by byte.
%define TV_POLY_OFF word [bp + 22]
%define TV_POLY_SEG word [bp + 24]
%define TV_N        word [bp + 26]
%define TV_POINTS   word [bp + 30]
global lumo3d_texture_vertices
lumo3d_texture_vertices:
    enter_routine
    mov es, TV_POLY_SEG
    mov bx, TV_POLY_OFF
    add bx, 6
    mov cx, TV_N
    mov di, TV_POINTS
    xor si, si                          ; bits 0-3: a vertex right of column 0, left of 319, below row 0, above 199
.vertex:
    cmp bx, 0FFFCh
    ja .read_wrapped
    mov ax, [es:bx]
    mov dx, [es:bx + 2]
.vertex_read:
    push dx
    movsx eax, ax
    add eax, 320
    cdq
    sub eax, edx                        ; toward zero: a negative sum rounds up
    sar eax, 1
    mov [di], ax
    test ax, ax
    js .x_left
    or si, 1
.x_left:
    cmp ax, LAST_COLUMN
    jg .x_right
    or si, 2
.x_right:
    pop dx
    movsx edx, dx
    mov eax, 200
    sub eax, edx
    cdq
    sub eax, edx
    sar eax, 1
    mov [di + 2], ax
    test ax, ax
    js .y_above
    or si, 4
.y_above:
    cmp ax, 199
    jg .y_below
    or si, 8
.y_below:
    mov dx, ax
    mov ax, [di]
    cmp bx, 0FFFCh
    ja .write_wrapped
    mov [es:bx], ax
    mov [es:bx + 2], dx
.vertex_written:
    add bx, 4
    add di, 4
    dec cx
    jnz .vertex
    xor eax, eax
    cmp si, 15
    jne .return
    inc eax
.return:
    return_from_routine
.read_wrapped:
    push bx
    mov al, [es:bx]
    inc bx
    mov ah, [es:bx]
    inc bx
    mov dl, [es:bx]
    inc bx
    mov dh, [es:bx]
    pop bx
    jmp .vertex_read
.write_wrapped:
    push bx
    mov [es:bx], al
    inc bx
    mov [es:bx], ah
    inc bx
    mov [es:bx], dl
    inc bx
    mov [es:bx], dh
    pop bx
    jmp .vertex_written

; int32_t lumo3d_texture_entries(FarPtr tex_coords, int32_t n, const ScreenPoint* points,
;                                EdgeEntry* entries, int16_t* rows)
; Steps 4 to 6 of fill_textured for n (1 to 14) vertices in frame coordinates, with the slopes:
; the entries, their count returned, rows[0] and rows[1] the top and bottom rows they cover
; within the frame. The texture coordinates wrap within the list's segment.
%define TE_LIST_OFF word [bp + 22]
%define TE_LIST_SEG word [bp + 24]
%define TE_N        word [bp + 26]
%define TE_POINTS   word [bp + 30]
%define TE_ENTRIES  word [bp + 34]
%define TE_ROWS     word [bp + 38]
%define TE_LEFT     word [bp - 2]       ; vertices left after this one
%define TE_COUNT    word [bp - 4]
%define TE_LOCALS   4
VERTICAL_SLOPE equ 262144000
global lumo3d_texture_entries
lumo3d_texture_entries:
    enter_routine
    sub sp, TE_LOCALS
    mov es, TE_LIST_SEG
    mov bx, TE_LIST_OFF
    add bx, 3                           ; ES:BX = vertex i's u and v
    ; 4. The direction (DX: 1 down, -1 up) of the edge into vertex 0, or of the one before it.
    mov si, TE_POINTS
    mov di, TE_N
    shl di, 2
    add di, si                          ; past the last vertex
    mov dx, -1
    mov ax, [di - 2]                    ; y of vertex n - 1
    cmp ax, [si + 2]
    je .closing_flat
    jg .direction_found
    mov dx, 1
    jmp short .direction_found
.closing_flat:
    cmp TE_N, 2
    jl .direction_found
    mov ax, [di - 6]                    ; y of vertex n - 2
    cmp ax, [di - 2]
    jge .direction_found
    mov dx, 1
.direction_found:
    ; 5. The entries, SI = vertex i, DI = the next entry.
    mov di, TE_ENTRIES
    mov ax, TE_N
    mov TE_LEFT, ax
    mov TE_COUNT, 0
.edge:
    ; vertex j: the next, or vertex 0 after the last (its texture pair back at the list's first)
    lea cx, [si + 4]
    push bx
    add bx, 2
    cmp TE_LEFT, 1
    jne .next_vertex
    mov cx, TE_POINTS
    sub bx, TE_N
    sub bx, TE_N
.next_vertex:
    push bx                             ; vertex j's u and v
    xchg cx, bx                         ; BX = vertex j, CX = its pair
    mov ax, [si + 2]
    cmp ax, [bx + 2]
    je near .horizontal
    push cx
    movsx eax, word [si]
    mov [di + E_XS], eax
    movsx eax, word [si + 2]
    mov [di + E_YS], eax
    mov [di + E_FIRST], ax
    movsx eax, word [bx]
    mov [di + E_XE], eax
    movsx eax, word [bx + 2]
    mov [di + E_YE], eax
    mov [di + E_LAST], ax
    pop bx                              ; vertex j's pair
    movzx eax, byte [es:bx]
    mov [di + E_UE], eax
    movzx eax, byte [es:bx + 1]
    mov [di + E_VE], eax
    mov bx, sp
    mov bx, [ss:bx + 2]                 ; vertex i's pair
    movzx eax, byte [es:bx]
    mov [di + E_US], eax
    movzx eax, byte [es:bx + 1]
    mov [di + E_VS], eax
    ; the shared row given up by the later of two edges that run the same way
    mov ax, [di + E_FIRST]
    cmp ax, [di + E_LAST]
    jle .down
    cmp dx, -1
    jne .up_kept
    dec ax
.up_kept:
    xchg ax, [di + E_LAST]
    mov [di + E_FIRST], ax
    mov dx, -1
    jmp short .slope
.down:
    cmp dx, 1
    jne .down_kept
    inc word [di + E_FIRST]
.down_kept:
    mov dx, 1
.slope:
    ; (rise 8192) / run toward zero; a vertical edge +-262144000
    mov eax, [di + E_YE]
    sub eax, [di + E_YS]
    mov ecx, [di + E_XE]
    sub ecx, [di + E_XS]
    jnz .sloped
    test eax, eax
    mov eax, VERTICAL_SLOPE
    jg .slope_found
    neg eax
    jmp short .slope_found
.sloped:
    push dx
    shl eax, FRACTION_BITS
    cdq
    idiv ecx
    pop dx
.slope_found:
    mov [di + E_SLOPE], eax
    add di, E_SIZE
    inc TE_COUNT
.horizontal:
    pop cx                              ; vertex j's pair
    pop bx                              ; vertex i's
    add bx, 2
    add si, 4
    dec TE_LEFT
    jnz near .edge
    ; 6. The rows the entries cover, within the frame.
    mov si, TE_ENTRIES
    mov cx, TE_COUNT
    mov ax, 399                         ; top
    xor dx, dx                          ; bottom
    jcxz .rows_found
.rows:
    cmp ax, [si + E_FIRST]
    jle .top_kept
    mov ax, [si + E_FIRST]
.top_kept:
    cmp dx, [si + E_LAST]
    jge .bottom_kept
    mov dx, [si + E_LAST]
.bottom_kept:
    add si, E_SIZE
    loop .rows
.rows_found:
    test ax, ax
    jns .top_clamped
    xor ax, ax
.top_clamped:
    cmp dx, 199
    jle .bottom_clamped
    mov dx, 199
.bottom_clamped:
    mov si, TE_ROWS
    mov [si], ax
    mov [si + 2], dx
    movzx eax, TE_COUNT
    mov sp, bp
    return_from_routine
