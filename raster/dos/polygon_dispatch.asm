; LUMO3D.COM's projection of a polygon that needs no clipping: the twin of draw_polygon_unclipped's
; loop in raster/polygon_dispatch.cpp, which the host build runs. Vertex k of the Polygon record
; (its number at +3 + 2k, its texture bytes at +15 + 2k) taken from view_vertex_buffer and
; projected: X = (x S) / (z + O), the product's low 32 bits divided toward zero, clamped to
; -32767 .. 32767; Y likewise. The points go into the ScreenPolygon and the TexCoordList of the
; routine's frame, as the C++ outline writes them.
;
; Called from C++ as a 32-bit cdecl function; keeps EBX, ESI, EDI, EBP, DS and ES. A division
; that faults raises the divide error, as the C++'s does.

%include "platform/dos/routine_frame.inc"

bits 16
cpu 386

section .text progbits alloc exec nowrite align=1

PROJECTED_LIMIT equ 32767
RECORD_BYTES    equ 35
ENTRY_BYTES     equ 12

%define ARG_RECORD_OFF word [bp + 22]
%define ARG_RECORD_SEG word [bp + 24]
%define ARG_LAST       word [bp + 26]
%define ARG_VERTS_OFF  word [bp + 30]
%define ARG_VERTS_SEG  word [bp + 32]
%define ARG_SCALE      dword [bp + 34]
%define ARG_OFFSET     dword [bp + 38]
%define ARG_POINTS     word [bp + 42]   ; the ScreenPolygon's first vertex, in the data segment
%define ARG_PAIRS      word [bp + 46]   ; the TexCoordList's first pair
%define L_K            word [bp - 2]
%define L_X            word [bp - 4]
L_ENTRY  equ 16                         ; [bp - 16]: a copy of an entry across offset FFFFh
L_RECORD equ 52                         ; [bp - 52]: a copy of a record across it
L_BYTES  equ 52

; EAX = a coordinate, EBX = the divisor -> AX = the projection. Uses EDX.
%macro project 0
    imul eax, ARG_SCALE
    cdq
    idiv ebx
    cmp eax, PROJECTED_LIMIT
    jle %%not_above
    mov eax, PROJECTED_LIMIT
%%not_above:
    cmp eax, -PROJECTED_LIMIT
    jge %%not_below
    mov eax, -PROJECTED_LIMIT
%%not_below:
%endmacro

; CX bytes from FS:SI, the offset wrapping within the segment, to DS:DI. Uses AL.
%macro copy_wrapping 0
%%byte:
    mov al, [fs:si]
    mov [di], al
    inc si
    inc di
    loop %%byte
%endmacro

; int32_t lumo3d_project_vertices(FarPtr record, uint32_t last, FarPtr view_vertices,
;                                 int32_t scale, int32_t offset, uint16_t* points,
;                                 uint8_t* pairs)
; last from 0 -> last + 1, the points written. A record or a vertex's entry that lies across
; offset FFFFh (a 386 faults on a word there) is read from a copy taken a byte at a time, its
; offsets wrapping within the segment as the C++'s do.
global lumo3d_project_vertices
lumo3d_project_vertices:
    enter_routine
    sub sp, L_BYTES
    mov fs, ARG_RECORD_SEG
    mov gs, ARG_VERTS_SEG
    mov si, ARG_RECORD_OFF
    cmp si, 10000h - RECORD_BYTES
    jbe .record_whole
    lea di, [bp - L_RECORD]
    mov cx, RECORD_BYTES
    copy_wrapping
    mov ax, ss
    mov fs, ax
    lea si, [bp - L_RECORD]
.record_whole:
    mov L_K, 0
    mov di, ARG_POINTS
.vertex:
    mov ax, [fs:si + 3]                 ; the vertex's number
    mov dx, ENTRY_BYTES
    imul dx
    mov bx, ax
    add bx, ARG_VERTS_OFF               ; its entry
    cmp bx, 10000h - ENTRY_BYTES
    ja .entry_across
    mov ecx, [gs:bx + 8]
    mov edx, [gs:bx + 4]
    mov eax, [gs:bx]
.entry_read:
    add ecx, ARG_OFFSET                 ; the divisor z + O
    push edx
    mov ebx, ecx
    project
    mov L_X, ax
    pop eax
    project
    mov dx, L_X
    mov [di], dx
    mov [di + 2], ax
    add di, 4
    mov bx, ARG_PAIRS
    add bx, L_K
    add bx, L_K
    mov ax, [fs:si + 15]
    mov [bx], ax                        ; u, then v
    add si, 2
    inc L_K
    mov ax, L_K
    cmp ax, ARG_LAST
    jle .vertex
    movzx eax, L_K
    mov sp, bp
    return_from_routine

.entry_across:
    push fs
    push si
    push di
    mov ax, gs
    mov fs, ax
    mov si, bx
    lea di, [bp - L_ENTRY]
    mov cx, ENTRY_BYTES
    copy_wrapping
    pop di
    pop si
    pop fs
    mov ecx, [bp - L_ENTRY + 8]
    mov edx, [bp - L_ENTRY + 4]
    mov eax, [bp - L_ENTRY]
    jmp .entry_read
