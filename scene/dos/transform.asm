; LUMO3D.COM's passes of transform_object: the twin of transform_pass in scene/object_drawer.cpp,
; which the host build runs. Each Vector3 of the source times the node's rotation: a component is
; ((x M(0,c) + y M(1,c) + z M(2,c)) >> 10), each product the exact 32-bit product of two int16
; (a 16-bit IMUL, DX:AX), the sum wrapping at 32 bits, the shift arithmetic (it floors); points
; add the translation (wrapping) and store three int32, normals keep the low 16 bits of each.
;
; Called from C++ as a 32-bit cdecl function; keeps EBX, ESI, EDI, EBP, DS and ES. Offsets are
; 16-bit, so arrays wrap within their segments; a point whose words would lie across offset
; FFFFh (a 386 would fault there) goes through copies on the stack, byte by byte.

%include "platform/dos/routine_frame.inc"

bits 16
cpu 386

section .text progbits alloc exec nowrite align=1

; The frame, BP its base: the placement copied from the caller, then the pass's own words.
PLACEMENT   equ 0                       ; m0 .. m8, then tx, ty, tz: int32 each
F_STRIDE    equ 48                      ; source bytes from one Vector3 to the next
F_ENTRY     equ 50                      ; destination bytes a point: 12, or 6 for normals
F_LIMIT     equ 52                      ; the first destination offset whose entry could lie across FFFFh
F_SOURCE    equ 54                      ; the source's segment
F_TARGET    equ 56                      ; the destination's segment
F_IN        equ 58                      ; a copy of a source Vector3 (6 bytes)
F_OUT       equ 64                      ; a copy of a destination entry (12 bytes)
F_SIZE      equ 76
SOURCE_LIMIT equ 0FFFBh                 ; the first source offset whose Vector3 could lie across FFFFh

; BX:CX := the component c of [FS:SI] times the matrix, shifted right by 10. Uses AX and DX.
%macro component 1
    mov ax, [fs:si]
    imul word [bp + PLACEMENT + 4 * (0 + %1)]
    mov cx, ax
    mov bx, dx
    mov ax, [fs:si + 2]
    imul word [bp + PLACEMENT + 4 * (3 + %1)]
    add cx, ax
    adc bx, dx
    mov ax, [fs:si + 4]
    imul word [bp + PLACEMENT + 4 * (6 + %1)]
    add cx, ax
    adc bx, dx
    shrd cx, bx, 10
    sar bx, 10
%endmacro

; void lumo3d_transform_pass(FarPtr source, uint32_t stride, FarPtr destination, uint32_t count,
;                            const int32_t* placement, uint32_t points)
; count Vector3 (1 or more) from `source`, `stride` bytes apart, into `destination`: LongVector3
; with the translation when `points` is not 0, else Vector3.
global lumo3d_transform_pass
lumo3d_transform_pass:
    enter_routine
    sub sp, F_SIZE
    mov di, sp
    mov si, [bp + 38]                   ; the placement, into the frame
    mov cx, 12
    rep movsd
    mov ax, [bp + 26]
    mov [di - 48 + F_STRIDE], ax
    mov ax, [bp + 24]
    mov [di - 48 + F_SOURCE], ax
    mov ax, [bp + 32]
    mov [di - 48 + F_TARGET], ax
    mov dx, [bp + 34]                   ; the points left
    mov word [di - 48 + F_ENTRY], 12
    mov word [di - 48 + F_LIMIT], 0FFF5h
    cmp word [bp + 42], 0
    jne .entry_set
    mov word [di - 48 + F_ENTRY], 6
    mov word [di - 48 + F_LIMIT], 0FFFBh
.entry_set:
    mov si, [bp + 22]
    mov di, [bp + 30]
    mov bp, sp
    mov fs, [bp + F_SOURCE]
    mov es, [bp + F_TARGET]

.next_run:
    ; The points before the source or the destination comes near offset FFFFh: a run without checks.
    mov cx, dx
    mov ax, SOURCE_LIMIT
    sub ax, si
    jbe .across
    call points_before
    mov ax, [bp + F_LIMIT]
    sub ax, di
    jbe .across
    push bx
    mov bx, [bp + F_ENTRY]
    xchg bx, [bp + F_STRIDE]
    call points_before
    xchg bx, [bp + F_STRIDE]
    pop bx
    sub dx, cx
    call run
    test dx, dx
    jnz .next_run
    jmp short .done

.across:
    ; One point through copies: its source bytes into F_IN, its entry from F_OUT.
    push si
    push di
    xor di, di
.copy_in:
    mov al, [fs:si]
    mov [bp + di + F_IN], al
    inc si
    inc di
    cmp di, 6
    jb .copy_in
    mov ax, ss
    mov fs, ax
    mov es, ax
    lea si, [bp + F_IN]
    lea di, [bp + F_OUT]
    mov cx, 1
    call run
    mov fs, [bp + F_SOURCE]
    mov es, [bp + F_TARGET]
    pop di
    pop si
    push si
    xor si, si
.copy_out:
    mov al, [bp + si + F_OUT]
    mov [es:di], al
    inc di
    inc si
    cmp si, [bp + F_ENTRY]
    jb .copy_out
    pop si
    add si, [bp + F_STRIDE]
    dec dx
    jnz .next_run

.done:
    mov sp, bp
    add sp, F_SIZE
    return_from_routine

; AX = the bytes to a limit (1 or more), CX = the points wanted: CX := at most the points whose
; offsets, F_STRIDE apart, stay below the limit. Uses AX; keeps BX and DX.
points_before:
    push dx
    push bx
    xor dx, dx
    mov bx, [bp + F_STRIDE]
    add ax, bx
    adc dx, 0
    sub ax, 1
    sbb dx, 0
    div bx                              ; ceil(bytes / stride)
    cmp ax, cx
    jae .enough
    mov cx, ax
.enough:
    pop bx
    pop dx
    ret

; CX points (1 or more) from FS:SI to ES:DI, SI and DI past them. Keeps DX.
run:
    push dx
    push ebp
    movzx ebp, bp
    neg cx
    movzx ecx, cx
    shl ecx, 16
    or ebp, ecx                         ; EBP's upper half counts the points up to its carry
    cmp word [bp + F_ENTRY], 6
    je near .normals
.point:
    component 0
    add cx, [bp + PLACEMENT + 36]
    adc bx, [bp + PLACEMENT + 38]
    mov [es:di], cx
    mov [es:di + 2], bx
    component 1
    add cx, [bp + PLACEMENT + 40]
    adc bx, [bp + PLACEMENT + 42]
    mov [es:di + 4], cx
    mov [es:di + 6], bx
    component 2
    add cx, [bp + PLACEMENT + 44]
    adc bx, [bp + PLACEMENT + 46]
    mov [es:di + 8], cx
    mov [es:di + 10], bx
    add si, [bp + F_STRIDE]
    add di, 12
    add ebp, 10000h
    jnc near .point
    jmp near .run_done
.normals:
    component 0
    mov [es:di], cx
    component 1
    mov [es:di + 2], cx
    component 2
    mov [es:di + 4], cx
    add si, [bp + F_STRIDE]
    add di, 6
    add ebp, 10000h
    jnc near .normals
.run_done:
    pop ebp
    pop dx
    ret
