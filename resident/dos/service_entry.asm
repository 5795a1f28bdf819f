; LUMO3D.COM's routines reached by far address: the service entry on interrupt 7Ah and the
; four routines the hooks can designate. Each sets up what the program's C++ code assumes
; (DS = ES = SS = the data segment, DF clear, the high half of ESP zero) and calls its C++
; body in resident_program.cpp.
;
; The C++ code addresses its locals through DS, so it cannot run on a caller's stack in another
; segment: it runs on the service's own stack at the end of the data segment. A call that
; arrives on that stack already (a client filler that calls the service again, from inside a
; service call) goes on below the current stack pointer instead of starting again at the top.

bits 16
cpu 386

extern lumo3d_data_paragraph  ; absolute: paragraphs from the code segment to the data segment
extern lumo3d_stack_top       ; data-segment offset of the top of the service's stack
extern lumo3d_dispatch
extern lumo3d_draw_object_body
extern lumo3d_draw_object_outlines_body
extern lumo3d_fill_flat_polygon_body
extern lumo3d_draw_plane_polygon_outline_body

section .text progbits alloc exec nowrite align=1

; DS := the data segment (BP holds it too).
%macro load_data_segment 0
    mov bp, cs
    add bp, lumo3d_data_paragraph
    mov ds, bp
%endmacro

; Onto the service's stack unless already there. The previous SS:SP, FS and GS are kept on it.
; EDX tells the C++ body whether the call is outermost (1: it came on another stack) or nested
; (0). Uses SI and DI; leaves EAX, EBX and ECX alone.
%macro enter_own_stack 0
    mov si, sp
    mov di, ss
    xor edx, edx
    cmp di, bp
    je %%nested
    mov ss, bp                      ; no interrupt comes between this and the next instruction
    mov esp, lumo3d_stack_top
    inc dx
    jmp short %%on_own_stack
%%nested:
    movzx esp, sp
%%on_own_stack:
    push di
    push si
    push fs
    push gs
    mov es, bp
    cld
%endmacro

%macro leave_own_stack 0
    pop gs
    pop fs
    pop si
    pop di
    mov ss, di
    mov sp, si
%endmacro

; Interrupt 7Ah: AX = function, BX:CX = the parameter block (segment in BX). The caller's
; registers and a 16-byte frame go on the caller's stack, as the service has always used it;
; interrupts are enabled for the operation; IRET gives the caller back its flags.
global lumo3d_service_entry
lumo3d_service_entry:
    push ax
    push bx
    push cx
    push dx
    push es
    push ds
    push si
    push di
    push bp
    load_data_segment
    sub sp, 16
    sti
    enter_own_stack
    push edx                        ; outermost or nested
    push bx                         ; the block as a far pointer: offset below, segment above
    push cx
    push word 0                     ; the function number, zero-extended
    push ax
    call dword lumo3d_dispatch
    add sp, 12
    leave_own_stack
    add sp, 16
    pop bp
    pop di
    pop si
    pop ds
    pop es
    pop dx
    pop cx
    pop bx
    pop ax
    iret

; The routines the hooks designate keep every register of their caller, flags included, as
; the native resident's do: a filler's contract lets it change AX, BX, CX, DX and ES, but
; the service's own routines do not use that freedom.
%define SAVED_BY_HOOK_ENTRY 38      ; FLAGS, the eight 32-bit registers, DS and ES

%macro save_caller 0
    pushf
    pushad
    push ds
    push es
%endmacro

%macro restore_caller 0
    pop es
    pop ds
    popad
    popf
%endmacro

; An object drawer: a far routine without arguments.
%macro drawer_entry 2
global %1
%1:
    save_caller
    load_data_segment
    enter_own_stack
    push edx
    call dword %2
    add sp, 4
    leave_own_stack
    restore_caller
    retf
%endmacro

; A polygon filler: a far routine with two far pointers on the stack, the first (the polygon)
; nearest; the caller removes them.
%macro filler_entry 2
global %1
%1:
    save_caller
    mov bx, sp
    mov eax, [ss:bx + SAVED_BY_HOOK_ENTRY + 4]      ; above the saved registers and the return address
    mov ecx, [ss:bx + SAVED_BY_HOOK_ENTRY + 8]
    load_data_segment
    enter_own_stack
    push edx
    push ecx
    push eax
    call dword %2
    add sp, 12
    leave_own_stack
    restore_caller
    retf
%endmacro

drawer_entry lumo3d_draw_object_entry, lumo3d_draw_object_body
drawer_entry lumo3d_draw_object_outlines_entry, lumo3d_draw_object_outlines_body
filler_entry lumo3d_fill_flat_polygon_entry, lumo3d_fill_flat_polygon_body
filler_entry lumo3d_draw_plane_polygon_outline_entry, lumo3d_draw_plane_polygon_outline_body
