; Software interrupts and far calls of the DOS backend (platform/dos/lumo3d_platform_backend.hpp).
; The C++ code calls these as 32-bit cdecl functions (CALL with a 32-bit return address, the
; arguments as doublewords above it) and keeps EBX, ESI, EDI, EBP, DS and ES across the call.
; They run on the service's own stack, so SS is the data segment throughout.

bits 16
cpu 386

section .text progbits alloc exec nowrite align=1

; Offsets of pc98::Registers, as the backend header asserts them.
%define R_AX 0
%define R_BX 2
%define R_CX 4
%define R_DX 6
%define R_SI 8
%define R_DI 10
%define R_BP 12
%define R_DS 16
%define R_ES 18
%define R_FLAGS 30

; The registers a called routine may change and the C++ caller keeps: saved on entry.
%macro save_callee_registers 0
    push ebp
    push esi
    push edi
    push ebx
    push ds
    push es
%endmacro
%macro restore_callee_registers 0
    pop es
    pop ds
    pop ebx
    pop edi
    pop esi
    pop ebp
    cld
%endmacro
%define ARGUMENTS 24  ; above the saved registers (20 bytes) and the return address (4)

; void lumo3d_int86(uint32_t vector, Registers* regs)
; INT n for any n: the interrupt number is written into the INT instruction below, and the
; near jump after the write empties the 386's prefetch queue so that the new byte is fetched.
global lumo3d_int86
lumo3d_int86:
    save_callee_registers
    mov al, [esp + ARGUMENTS]
    mov [cs:.vector], al
    jmp short .load
.load:
    mov bx, [esp + ARGUMENTS + 4]
    push bx                         ; the record, for the results
    mov ax, [bx + R_AX]
    mov cx, [bx + R_CX]
    mov dx, [bx + R_DX]
    mov si, [bx + R_SI]
    mov di, [bx + R_DI]
    mov bp, [bx + R_BP]
    mov es, [bx + R_ES]
    push word [bx + R_DS]
    mov bx, [bx + R_BX]
    pop ds
    db 0xCD                         ; INT imm8
.vector:
    db 0
    pushf
    push ds
    push bx
    push ss                         ; the data segment: the stack is the service's own
    pop ds
    mov bx, sp
    mov bx, [bx + 6]                ; the record
    mov [bx + R_AX], ax
    mov [bx + R_CX], cx
    mov [bx + R_DX], dx
    mov [bx + R_SI], si
    mov [bx + R_DI], di
    mov [bx + R_BP], bp
    mov [bx + R_ES], es
    pop word [bx + R_BX]
    pop word [bx + R_DS]
    pop word [bx + R_FLAGS]
    pop bx
    restore_callee_registers
    o32 ret

; void lumo3d_far_call(FarPtr routine)
global lumo3d_far_call
lumo3d_far_call:
    save_callee_registers
    call far [esp + ARGUMENTS]
    restore_callee_registers
    o32 ret

; void lumo3d_far_call_with_pointers(FarPtr routine, FarPtr first, FarPtr second)
; The filler convention: the second pointer is pushed first, the caller removes both after the
; return. Each far pointer goes on the stack as a doubleword: offset below, segment above.
global lumo3d_far_call_with_pointers
lumo3d_far_call_with_pointers:
    save_callee_registers
    push dword [esp + ARGUMENTS + 8]
    push dword [esp + ARGUMENTS + 8]  ; the first pointer: 4 bytes further away after the push
    call far [esp + ARGUMENTS + 8]
    add sp, 8
    restore_callee_registers
    o32 ret
