; LUMO3D.COM's projection of a polygon that needs no clipping: the twin of draw_polygon_unclipped's
; loop in raster/polygon_dispatch.cpp, which the host build runs. Vertex k of the Polygon record
; (its number at +3 + 2k, its texture bytes at +15 + 2k) taken from view_vertex_buffer and
; projected: X = (x S) / (z + O), the product's low 32 bits divided toward zero, clamped to
; -32767 .. 32767; Y likewise. The points go into the ScreenPolygon and the TexCoordList of the
; routine's frame, as the C++ outline writes them.
;
; Called from C++ as a 32-bit cdecl function; keeps EBX, ESI, EDI, EBP, DS and ES. A division
; that faults raises the divide error, as the C++'s does.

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

; int32_t lumo3d_project_vertices(FarPtr record, uint32_t last, FarPtr view_vertices,
;                                 int32_t scale, int32_t offset, uint16_t* points,
;                                 uint8_t* pairs)
; last from 0 -> last + 1, the points written; or -1, nothing written, where the record or a
; vertex's entry lies across offset FFFFh (the C++ takes those).
global lumo3d_project_vertices
lumo3d_project_vertices:
    push ebp
    push esi
    push edi
    push ebx
    push es
    mov bp, sp
    sub sp, 4
    mov fs, ARG_RECORD_SEG
    mov gs, ARG_VERTS_SEG
    mov ax, ARG_RECORD_OFF
    cmp ax, 10000h - RECORD_BYTES
    ja .across
    ; every entry first, before anything is written
    mov si, ax
    mov cx, ARG_LAST
    inc cx
.check:
    mov ax, [fs:si + 3]
    mov dx, ENTRY_BYTES
    imul dx
    add ax, ARG_VERTS_OFF
    cmp ax, 10000h - ENTRY_BYTES
    ja .across
    add si, 2
    loop .check
    mov L_K, 0
    mov si, ARG_RECORD_OFF
    mov di, ARG_POINTS
.vertex:
    mov ax, [fs:si + 3]                 ; the vertex's number
    mov dx, ENTRY_BYTES
    imul dx
    mov bx, ax
    add bx, ARG_VERTS_OFF               ; its entry
    mov ecx, [gs:bx + 8]
    add ecx, ARG_OFFSET                 ; the divisor z + O
    mov eax, [gs:bx + 4]
    push eax
    mov eax, [gs:bx]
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
    jmp short .done
.across:
    mov eax, -1
.done:
    mov sp, bp
    pop es
    pop ebx
    pop edi
    pop esi
    pop ebp
    o32 ret
