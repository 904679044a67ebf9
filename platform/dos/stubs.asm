; The entry stubs of the interrupt handlers: one small entry per handler
; slot, all leading into one common path that
;   saves every register (32-bit halves, DS, ES, FS, GS included),
;   loads the program's segments,
;   switches to the slot's own stack when the interrupted code's stack is
;   not the program's (a timer tick or DOS's critical-error call arrive on
;   someone else's stack),
;   calls the slot's handler with a register block (AX-DX, SI, DI, BP and
;   the interrupted flags) followed by a chain target and a marker,
;   writes the block back into the saved registers (the arithmetic flags
;   into the interrupt's frame), and
;   returns with iret, or, when the handler asked for it, restores every
;   register and jumps on to the chain target with the frame untouched.
; A slot whose stack is still in use when it is entered again from a
; foreign stack returns at once.
bits 16
section .note.GNU-stack noalloc noexec nowrite progbits

extern slotHandlers, slotStackTops
global slotEntries

SLOTS equ 4
BLOCK_MARK equ 0C4E1h                   ; the block lies in a stub's frame
FLAGS_KEPT equ 0F72Ah                   ; IF, TF, DF and the reserved bits
FLAGS_SET equ 08D5h                     ; OF, SF, ZF, AF, PF, CF

; The interrupted stack, from BP after the saves:
F_GS equ 0
F_FS equ 2
F_ES equ 4
F_DS equ 6
F_EDI equ 8
F_ESI equ 12
F_EBP equ 16
F_TARGET equ 20                         ; pushad's ESP slot, unused by popad
F_EBX equ 24
F_EDX equ 28
F_ECX equ 32
F_EAX equ 36
F_SLOT equ 40                           ; 4 bytes, the chain target on leaving
F_IP equ 44
F_CS equ 46
F_FLAGS equ 48

; The block on the handler's stack:
B_AX equ 0
B_BX equ 2
B_CX equ 4
B_DX equ 6
B_SI equ 8
B_DI equ 10
B_BP equ 12
B_FLAGS equ 14
B_TARGET equ 16                         ; far chain target, 0 for none
B_MARK equ 20
B_OLDSP equ 22
B_OLDSS equ 24
B_SWITCHED equ 26
B_SIZE equ 28

; The registers a handler sees and may change: their place in the saved
; frame and in the block, pair by pair.
%define REGISTERS F_EAX, B_AX, F_EBX, B_BX, F_ECX, B_CX, F_EDX, B_DX, F_ESI, B_SI, F_EDI, B_DI, F_EBP, B_BP
%macro FRAME_TO_BLOCK 2-*
%rep %0 / 2
        mov ax, [fs:bp+%1]
        mov [di+%2], ax
%rotate 2
%endrep
%endmacro
%macro BLOCK_TO_FRAME 2-*
%rep %0 / 2
        mov ax, [di+%2]
        mov [fs:bp+%1], ax
%rotate 2
%endrep
%endmacro

section .data
slotEntries:
%assign i 0
%rep SLOTS
        dw stubEntry %+ i
%assign i i+1
%endrep
slotBusy: times SLOTS db 0

section .text
%assign i 0
%rep SLOTS
stubEntry %+ i:
        push dword i
        jmp stubCommon
%assign i i+1
%endrep

stubCommon:
        o32 pusha
        push ds
        push es
        push fs
        push gs
        cld
        mov bp, sp
        mov ax, cs
        mov ds, ax
        mov es, ax
        mov bx, ss
        mov si, [ss:bp+F_SLOT]
        xor dx, dx                      ; 1 once switched
        cmp bx, ax
        je .onStack
        cmp byte [slotBusy+si], 0
        jne .busy
        mov byte [slotBusy+si], 1
        mov di, si
        shl di, 1
        mov cx, [slotStackTops+di]
        mov ss, ax
        mov sp, cx                      ; (no interrupt between these two)
        inc dx
.onStack:
        movzx esp, sp
        sub sp, B_SIZE
        mov di, sp
        mov [di+B_OLDSP], bp
        mov [di+B_OLDSS], bx
        mov [di+B_SWITCHED], dx
        mov fs, bx
        FRAME_TO_BLOCK REGISTERS
        mov ax, [fs:bp+F_FLAGS]
        mov [di+B_FLAGS], ax
        mov dword [di+B_TARGET], 0
        mov word [di+B_MARK], BLOCK_MARK
        shl si, 2
        movzx edi, di
        xor ebp, ebp
        mov eax, edi                    ; the block, the handler's argument
        o32 call [slotHandlers+si]
        cli
        mov di, sp
        mov word [di+B_MARK], 0
        mov bp, [di+B_OLDSP]
        mov fs, [di+B_OLDSS]
        BLOCK_TO_FRAME REGISTERS
        mov ax, [di+B_FLAGS]
        and ax, FLAGS_SET
        and word [fs:bp+F_FLAGS], FLAGS_KEPT
        or [fs:bp+F_FLAGS], ax
        mov eax, [di+B_TARGET]
        mov [fs:bp+F_TARGET], eax
        cmp word [di+B_SWITCHED], 0
        je .back
        mov si, [fs:bp+F_SLOT]
        mov byte [slotBusy+si], 0
.back:
        mov ax, fs
        mov ss, ax
        mov sp, bp
        mov eax, [ss:bp+F_TARGET]
        test eax, eax
        jz .return
        mov [ss:bp+F_SLOT], eax
        pop gs
        pop fs
        pop es
        pop ds
        o32 popa
        retf                            ; on to the chain target
.busy:
.return:
        pop gs
        pop fs
        pop es
        pop ds
        o32 popa
        add sp, 4
        iret
