; LUMO3D.COM's call of the expanded-memory manager for one page: INT 67h function 44h with the
; registers loaded directly, the twin of map_ems_page's Platform::int86 in ems/page_mapping.cpp.
;
; Called from C++ as a 32-bit cdecl function; keeps EBX, ESI, EDI, EBP, DS and ES.

bits 16
cpu 386

section .text progbits alloc exec nowrite align=1

EMS_VECTOR     equ 67h
MAP_HANDLE_PAGE equ 44h

; uint32_t lumo3d_map_ems_page(uint32_t physical_page, uint32_t logical_page, uint32_t handle)
; -> the manager's status (AH). The other registers go in as the C++ call's record leaves them:
; zero, the data segments too.
global lumo3d_map_ems_page
lumo3d_map_ems_page:
    push ebp
    push esi
    push edi
    push ebx
    push ds
    push es
    mov bp, sp
    mov al, [bp + 24]                   ; above the saved registers and the return address
    mov ah, MAP_HANDLE_PAGE
    mov bx, [bp + 28]
    mov dx, [bp + 32]
    xor cx, cx
    xor si, si
    xor di, di
    mov ds, cx
    mov es, cx
    xor bp, bp
    int EMS_VECTOR
    movzx eax, ah
    pop es
    pop ds
    pop ebx
    pop edi
    pop esi
    pop ebp
    cld
    o32 ret
