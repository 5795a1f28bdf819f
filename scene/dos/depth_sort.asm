; LUMO3D.COM's replays of the depth sort's selection sort: the twins of replay_grouped and
; replay_tournament (scene/selection_replay.hpp) over the client's key and companion arrays,
; which the host build runs in C++. Both make the selection sort's swaps, companions first,
; in its order; they differ from it only in how each pass finds its m.
;
; Called from C++ (scene/depth_sort.cpp) as 32-bit cdecl functions; they keep EBX, ESI, EDI,
; EBP, DS and ES, and use FS for the keys, GS for the companions. Their scratch lies on the
; service's stack (SS = DS), below their frames. Offsets are 16-bit, so entries past the end of
; a segment continue at its start, as array_element addresses them; the caller keeps away
; arrays with an entry across offset FFFFh, which a 386 would fault on.

%include "platform/dos/routine_frame.inc"

bits 16
cpu 386

section .text progbits alloc exec nowrite align=1

NONE        equ 0FFFFh          ; an empty tree leaf
GROUP_START equ 8000h           ; marks the first position of a group of equal keys
NODE        equ 8               ; a tournament node: the key (dword), 2 x its position, a spare word

; The arguments above the saved registers (EBP, ESI, EDI, EBX, ES: 18 bytes) and the return
; address; both functions begin with the same four.
%define ARG_N        word [bp + 22]
%define ARG_KEYS_OFF word [bp + 26]
%define ARG_KEYS_SEG word [bp + 28]
%define ARG_COMP_OFF word [bp + 30]
%define ARG_COMP_SEG word [bp + 32]
%define ARG_ENTRY    word [bp + 34]     ; companion bytes: 2 or 4
%define ARG_LEAVES   word [bp + 38]     ; tournament only
%define ARG_ALIAS    word [bp + 42]     ; tournament only: 0, or the period of the key entries

%macro enter_replay 1                   ; %1 = bytes of locals
    enter_routine
    sub sp, %1
    mov fs, ARG_KEYS_SEG
    mov gs, ARG_COMP_SEG
%endmacro

%macro leave_replay 0
    mov sp, bp
    return_from_routine
%endmacro

; Swaps entries AX and DX: the companions, then the keys, as the selection sort does. Uses BX,
; DI and ECX; keeps AX and DX.
swap_entries:
    mov bx, ax
    mov di, dx
    cmp ARG_ENTRY, 4
    jne .short_companions
    shl bx, 2
    shl di, 2
    add bx, ARG_COMP_OFF
    add di, ARG_COMP_OFF
    mov ecx, [gs:bx]
    xchg ecx, [gs:di]
    mov [gs:bx], ecx
    jmp short .keys
.short_companions:
    add bx, bx
    add di, di
    add bx, ARG_COMP_OFF
    add di, ARG_COMP_OFF
    mov cx, [gs:bx]
    xchg cx, [gs:di]
    mov [gs:bx], cx
.keys:
    mov bx, ax
    shl bx, 2
    add bx, ARG_KEYS_OFF
    mov di, dx
    shl di, 2
    add di, ARG_KEYS_OFF
    mov ecx, [fs:bx]
    xchg ecx, [fs:di]
    mov [fs:bx], ecx
    ret

; ---------------------------------------------------------------------------------------------
; void lumo3d_replay_grouped(uint32_t n, FarPtr keys, FarPtr companions, uint32_t companion_entry)
; n from 2 to 16384. Scratch: the positions (n words), their copy for the radix sort (n words),
; 256 counts.

%define G_ORDER   word [bp - 2]
%define G_SPARE   word [bp - 4]
%define G_COUNTS  word [bp - 6]
%define G_BYTE    word [bp - 8]         ; keys offset + the digit's byte
%define G_MASK    word [bp - 10]        ; turns a key's byte into its digit, larger keys first
%define G_DIGIT   word [bp - 12]
%define G_GROUP   word [bp - 14]        ; c: the first position of the group
%define G_END     word [bp - 16]
%define G_LOCALS  16

global lumo3d_replay_grouped
lumo3d_replay_grouped:
    enter_replay G_LOCALS
    mov ax, ARG_N
    shl ax, 2
    add ax, 512
    sub sp, ax
    mov di, sp
    mov G_ORDER, di
    mov ax, ARG_N
    add ax, ax
    add ax, di
    mov G_SPARE, ax
    add ax, ARG_N
    add ax, ARG_N
    mov G_COUNTS, ax

    ; The positions in order.
    xor ax, ax
    mov cx, ARG_N
.number:
    stosw
    inc ax
    loop .number

    ; By key, largest first: a stable pass a byte, least significant first; the sign bit set
    ; and every other bit turned over make a key's bytes count the other way round. A byte
    ; every key shares orders nothing.
    mov G_DIGIT, 0
.digit:
    mov G_MASK, 0FFh
    cmp G_DIGIT, 3
    jne .mask_set
    mov G_MASK, 7Fh
.mask_set:
    mov ax, ARG_KEYS_OFF
    add ax, G_DIGIT
    mov G_BYTE, ax
    mov di, G_COUNTS
    xor eax, eax
    mov cx, 128
    rep stosd
    mov si, G_BYTE
    mov bx, G_COUNTS
    mov dx, G_MASK
    mov cx, ARG_N
.count:
    movzx di, byte [fs:si]
    xor di, dx
    add di, di
    inc word [bx + di]
    add si, 4
    loop .count
    mov si, G_BYTE
    movzx di, byte [fs:si]
    xor di, dx
    add di, di
    mov ax, [bx + di]
    cmp ax, ARG_N
    je .next_digit
    xor ax, ax
    mov cx, 256
.starts:
    xchg ax, [bx]
    add ax, [bx]
    add bx, 2
    loop .starts
    mov si, G_ORDER
    mov cx, ARG_N
.scatter:
    lodsw
    mov bx, ax
    shl bx, 2
    add bx, G_BYTE
    movzx bx, byte [fs:bx]
    xor bx, dx
    add bx, bx
    add bx, G_COUNTS
    mov di, [bx]
    inc word [bx]
    add di, di
    add di, G_SPARE
    mov [di], ax
    loop .scatter
    mov ax, G_ORDER
    xchg ax, G_SPARE
    mov G_ORDER, ax
.next_digit:
    inc G_DIGIT
    cmp G_DIGIT, 4
    jb .digit

    ; Where each group of equal keys begins.
    mov si, G_ORDER
    mov bx, [si]
    shl bx, 2
    add bx, ARG_KEYS_OFF
    mov edx, [fs:bx]
    or word [si], GROUP_START
    mov cx, ARG_N
    dec cx
.mark:
    add si, 2
    mov bx, [si]
    shl bx, 2
    add bx, ARG_KEYS_OFF
    mov eax, [fs:bx]
    cmp eax, edx
    je .same_key
    or word [si], GROUP_START
    mov edx, eax
.same_key:
    loop .mark

    ; Each group's passes: their m, sorted, then their swaps.
    mov G_GROUP, 0
.group:
    mov dx, G_GROUP
    mov bx, dx
    add bx, bx
    add bx, G_ORDER
    mov si, bx                          ; the group's first entry
.find_end:
    inc dx
    add bx, 2
    cmp dx, ARG_N
    jae .found_end
    test word [bx], GROUP_START
    jz .find_end
.found_end:
    mov G_END, dx
    ; where each of its entries rests when its passes begin
    mov di, si
.places:
    mov ax, [di]
    and ax, ~GROUP_START
    cmp ax, G_GROUP
    jae .place_found
    push bx
    call rest_place
    pop bx
.place_found:
    mov [di], ax
    add di, 2
    cmp di, bx
    jb .places
    ; in ascending order (an insertion sort: groups are small, and mostly in order)
    mov dx, bx
    mov bx, si
.insert:
    add si, 2
    cmp si, dx
    jae .sorted
    mov ax, [si]
    mov di, si
.shift:
    cmp di, bx
    jbe .put
    mov cx, [di - 2]
    cmp cx, ax
    jbe .put
    mov [di], cx
    sub di, 2
    jmp short .shift
.put:
    mov [di], ax
    jmp short .insert
.sorted:
    ; the swaps of its passes; the last position makes none
    mov si, bx
    mov ax, G_GROUP
.swaps:
    mov dx, ARG_N
    dec dx
    cmp ax, dx
    jae .group_done
    cmp ax, G_END
    jae .group_done
    mov dx, [si]
    cmp dx, ax
    je .no_swap
    call swap_entries
.no_swap:
    add si, 2
    inc ax
    jmp short .swaps
.group_done:
    mov ax, G_END
    mov G_GROUP, ax
    cmp ax, ARG_N
    jb .group
    leave_replay

; AX = where an entry started (before the group's first position c), from whose passes on
; it was moved from place j to m(j), held in the positions' own entries, until it came to rest
; at c or later -> AX = that place. Each entry on the way is set to it. Uses BX and CX; keeps
; DI and SI.
rest_place:
    mov cx, G_GROUP
    mov bx, ax
.walk:
    add bx, bx
    add bx, G_ORDER
    mov bx, [bx]
    cmp bx, cx
    jb .walk
.shorten:
    push si
    mov si, ax
    add si, si
    add si, G_ORDER
    mov ax, [si]
    mov [si], bx
    pop si
    cmp ax, cx
    jb .shorten
    mov ax, bx
    ret

; ---------------------------------------------------------------------------------------------
; void lumo3d_replay_tournament(uint32_t n, FarPtr keys, FarPtr companions, uint32_t
;                               companion_entry, uint32_t leaves, uint32_t alias_period)
; n from 2 to 32768, leaves a power of two. The tree lies at ES:0, node k at NODE * k (1 the
; root, leaves from `width`), each node the key and 2 x the position of the first largest key
; below it; an empty leaf holds the least key and NONE, and loses every tie.

%define T_SHIFT   byte [bp - 2]         ; the positions of a block, as a power of two
%define T_BLOCKS  word [bp - 4]
%define T_WIDTH   word [bp - 6]
%define T_PASS    word [bp - 8]         ; i
%define T_OWN     word [bp - 10]        ; i's block
%define T_FOUND   word [bp - 12]        ; m
%define T_LOCALS  12

; BX = the left one of two sibling nodes: their winner into their parent, BX = the parent.
; Uses EDX and AX.
%macro winner_into_parent 0
    mov edx, [es:bx]
    mov ax, [es:bx + 4]
    cmp edx, [es:bx + NODE]
    jg %%left
    jl %%right
    cmp ax, [es:bx + NODE + 4]
    jb %%left
%%right:
    mov edx, [es:bx + NODE]
    mov ax, [es:bx + NODE + 4]
%%left:
    shr bx, 1
    mov [es:bx], edx
    mov [es:bx + 4], ax
%endmacro

global lumo3d_replay_tournament
lumo3d_replay_tournament:
    enter_replay T_LOCALS
    mov si, ARG_KEYS_OFF
    ; The least block, a power of two of positions, that leaves at most `leaves` blocks.
    xor cx, cx
.block:
    mov ax, ARG_N
    dec ax
    shr ax, cl
    inc ax
    cmp ax, ARG_LEAVES
    jbe .block_found
    inc cx
    jmp short .block
.block_found:
    mov T_SHIFT, cl
    mov T_BLOCKS, ax
    mov dx, 1
.width:
    cmp dx, ax
    jae .width_found
    add dx, dx
    jmp short .width
.width_found:
    mov T_WIDTH, dx
    shl dx, 4                           ; 2 x width nodes
    sub sp, dx
    and sp, 0FFF0h
    mov ax, sp
    shr ax, 4
    mov dx, ss
    add ax, dx
    mov es, ax

    ; The leaves, then the nodes above them.
    xor ax, ax
.leaf:
    push ax
    cmp ax, T_BLOCKS
    jae .empty_leaf
    call block_end
    mov cl, T_SHIFT
    shl ax, cl
    call first_largest
    jmp short .store_leaf
.empty_leaf:
    mov edx, 80000000h
    mov ax, NONE
.store_leaf:
    pop bx
    push bx
    add bx, T_WIDTH
    shl bx, 3
    mov [es:bx], edx
    mov [es:bx + 4], ax
    pop ax
    inc ax
    cmp ax, T_WIDTH
    jb .leaf
    mov cx, T_WIDTH
.inner:
    dec cx
    jz .passes
    mov bx, cx
    shl bx, 4
    winner_into_parent
    jmp short .inner

.passes:
    mov T_PASS, 0
.pass:
    mov ax, T_PASS
    mov cl, T_SHIFT
    shr ax, cl
    mov T_OWN, ax
    ; A pass that enters a block takes its leaf out: the rest of its block it looks through itself.
    mov bx, 1
    shl bx, cl
    dec bx
    test T_PASS, bx
    jnz .own_block
    mov bx, ax
    add bx, T_WIDTH
    shl bx, 3
    mov edx, 80000000h
    mov ax, NONE
    call set_node
.own_block:
    mov ax, T_OWN
    call block_end
    mov ax, T_PASS
    call first_largest
    cmp [es:NODE], edx                  ; the root: the blocks beyond, which win only when larger
    jng .found
    mov ax, [es:NODE + 4]
.found:
    shr ax, 1
    cmp ax, T_PASS
    je .next_pass
    mov T_FOUND, ax
    mov dx, ax
    mov ax, T_PASS
    call swap_entries
    ; The blocks beyond whose keys the swap changed: m's, and those of the positions that share
    ; an entry with i or m.
    mov ax, T_FOUND
    call refresh
    cmp ARG_ALIAS, 0
    je .next_pass
    mov ax, T_PASS
    call refresh_aliases
    mov ax, T_FOUND
    call refresh_aliases
.next_pass:
    mov ax, T_PASS
    inc ax
    mov T_PASS, ax
    inc ax
    cmp ax, ARG_N
    jb .pass
    leave_replay

; AX = a block -> DX = the position after it. Keeps AX; uses CL.
block_end:
    mov dx, ax
    inc dx
    cmp dx, T_BLOCKS
    je .last
    mov cl, T_SHIFT
    shl dx, cl
    ret
.last:
    mov dx, ARG_N
    ret

; AX = from, DX = end (after from) -> EDX = the largest key of the positions from .. end - 1,
; AX = 2 x the first position that holds it. Uses BX, CX and DI.
first_largest:
    push dx
    mov cx, dx
    sub cx, ax
    mov bx, ax
    shl bx, 2
    mov edx, [fs:bx + si]
    mov di, cx
    jmp short .advance
.look:
    cmp [fs:bx + si], edx
    jng .advance
    mov edx, [fs:bx + si]
    mov di, cx
.advance:
    add bx, 4
    dec cx
    jnz .look
    pop ax
    sub ax, di
    add ax, ax
    ret

; BX = a leaf's node, EDX = its key, AX = 2 x its position or NONE: the leaf, and each node on
; the way to the root. Uses EDX and AX.
set_node:
    mov [es:bx], edx
    mov [es:bx + 4], ax
.up:
    cmp bx, NODE
    je .root
    and bx, ~NODE
    winner_into_parent
    jmp short .up
.root:
    ret

; AX = a position: its block's leaf looked through again, if the block lies beyond i's.
refresh:
    cmp ax, ARG_N
    jae .beyond_the_end
    mov cl, T_SHIFT
    shr ax, cl
    cmp ax, T_OWN
    jbe .beyond_the_end
    push ax
    call block_end
    mov cl, T_SHIFT
    shl ax, cl
    call first_largest
    pop bx
    add bx, T_WIDTH
    shl bx, 3
    call set_node
.beyond_the_end:
    ret

; AX = a position: refresh of the two that share its key entry.
refresh_aliases:
    push ax
    add ax, ARG_ALIAS
    call refresh
    pop ax
    sub ax, ARG_ALIAS
    jb .none_below
    call refresh
.none_below:
    ret
