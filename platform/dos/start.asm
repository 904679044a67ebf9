; Start-up of the .COM program and the calls that need the machine's own
; instructions: the BIOS and DOS interrupts with a register block, and the
; far call that passes an interrupt on outside an entry stub.
;
; The C++ code is 32-bit code run in real mode (gcc -m16): it pushes 4-byte
; return addresses and arguments, addresses memory with 32-bit registers
; and expects the upper half of ESP to be zero, CS = DS = ES = SS and the
; direction flag clear. Calls into it are "o32 call"; functions called
; from it return with "o32 ret" and keep EBX, ESI, EDI and EBP.
bits 16
section .note.GNU-stack noalloc noexec nowrite progbits

extern __bss_start, __bss_end, __init_array_start, __init_array_end, __heap_end
extern programMain, dosStackTop
global _start, biosInterrupt, _Z13biosInterrupthP4Regs, dosInt21, dosCall, farCallInterrupt

MIN_PARAGRAPHS equ 1000h        ; one whole 64 KiB segment
STACK_PAINT equ 0A5h

section .start progbits alloc exec
_start:
        cld
        ; The code is 32-bit code: on an 8086 or 80186 the flags' top four
        ; bits cannot be cleared, on an 80286 in real mode not set.
        pushf
        pop ax
        mov cx, ax
        mov dx, ax                      ; the flags as they were
        and ax, 0FFFh
        push ax
        popf
        pushf
        pop ax
        and ax, 0F000h
        cmp ax, 0F000h
        je .not386
        or cx, 0F000h
        push cx
        popf
        pushf
        pop ax
        test ax, 0F000h
        jz .not386
        push dx
        popf
        ; DOS gives a .COM program all free memory; the word at PSP:0002 is
        ; the first paragraph past it. One whole segment is needed.
        mov ax, [2]
        mov bx, cs
        sub ax, bx
        cmp ax, MIN_PARAGRAPHS
        jae .memoryOk
        mov dx, noMemory
.refuse:
        mov ah, 09h
        int 21h
        mov ax, 4CFFh
        int 21h
.not386:
        mov dx, no386
        jmp .refuse
.memoryOk:
        cli
        mov esp, dosStackTop
        sti
        xor eax, eax
        xor ebx, ebx
        xor ecx, ecx
        xor edx, edx
        xor esi, esi
        xor edi, edi
        xor ebp, ebp
        ; .bss is not in the file: zero it.
        mov di, __bss_start
        mov cx, __bss_end
        sub cx, di
        rep stosb
        ; The main stack painted below what is in use, for the depth
        ; measurements.
        mov di, __heap_end
        mov cx, sp
        sub cx, 16
        sub cx, di
        mov al, STACK_PAINT
        rep stosb
        xor al, al
        ; Static constructors, in order.
        mov si, __init_array_start
.constructors:
        cmp si, __init_array_end
        jae .run
        o32 call [si]
        add si, 4
        jmp .constructors
.run:
        call dword programMain          ; ends through 4Ch, never returns
        mov ax, 4CFFh
        int 21h

noMemory db "Not enough memory", 13, 10, "$"
no386 db "This program needs a 386 or later", 13, 10, "$"

section .text

; Entry and exit of a routine called from C++: EBX, ESI, EDI, EBP, DS and
; ES kept. The first three arguments come in EAX, EDX and ECX (the C++
; side is compiled with -mregparm=3); BP then addresses any further ones,
; the fourth at BP+24.
%macro ENTER_CALL 0
        push ebp
        push ebx
        push esi
        push edi
        push es
        push ds
        mov bp, sp
%endmacro
%macro LEAVE_CALL 0
        pop ds
        pop es
        pop edi
        pop esi
        pop ebx
        pop ebp
        o32 ret
%endmacro

; AX-DX and DI from the Regs block at SI (ax 0, bx 2, cx 4, dx 6, si 8,
; di 10, bp 12, flags 14).
%macro LOAD_AX_TO_DI 0
        mov ax, [si]
        mov bx, [si+2]
        mov cx, [si+4]
        mov dx, [si+6]
        mov di, [si+10]
%endmacro

; Right after an interrupt came back: the flags, AX-DX, SI, DI and BP into
; the Regs block whose address lies %1 bytes above SP; SI, BP and the
; flags are popped again, DS is the program's.
%macro STORE_REGS 1
        pushf
        push bp
        push si
        mov bp, sp
        mov si, [bp+%1+6]
        push ss
        pop ds
        mov [si], ax
        mov [si+2], bx
        mov [si+4], cx
        mov [si+6], dx
        mov [si+10], di
        pop word [si+8]
        pop word [si+12]
        pop word [si+14]
%endmacro

; void biosInterrupt(uint8_t intNo, Regs *regs)
; Raises intNo with AX-DX, SI, DI and BP from the block and stores them and
; the flags back. ES and DS are kept (10h with AX=1130h changes ES and BP).
; Besides the BIOS services it raises the interrupts the program's
; handlers serve (1Bh, 1Ch, 23h, 24h), for tests.
%macro CASES 1-*
%rep %0
        mov bx, .int%1
        cmp al, 0x%1
        je .raise
%rotate 1
%endrep
%endmacro
%macro RAISERS 1-*
%rep %0
.int%1: int 0x%1
        jmp .back
%rotate 1
%endrep
%endmacro
%define RAISED 10, 11, 16, 1A, 1B, 1C, 23, 24

biosInterrupt:
_Z13biosInterrupthP4Regs:                ; the C++ name of the same
        ENTER_CALL                      ; intNo in AL, regs in DX
        mov si, dx
        push si                         ; the block, found again after the call
        CASES RAISED
        mov bx, .back                   ; any other number: nothing raised
.raise:
        push bx                         ; the near return below jumps there
        LOAD_AX_TO_DI
        mov bp, [si+12]
        mov si, [si+8]
        ret
        RAISERS RAISED
.back:
        STORE_REGS 0
        add sp, 2
        LEAVE_CALL

; void dosInt21(DosRegs *r): AX-DX, SI, DI, DS and ES from the block,
; interrupt 21h, and all of them and the flags back into the block.
; DosRegs: ax 0, bx 2, cx 4, dx 6, si 8, di 10, ds 12, es 14, flags 16.
dosInt21:
        ENTER_CALL                      ; r in AX
        mov bx, ax
        push bx
        mov ax, [bx]
        mov cx, [bx+4]
        mov dx, [bx+6]
        mov si, [bx+8]
        mov di, [bx+10]
        mov es, [bx+14]
        push word [bx+12]
        mov bx, [bx+2]
        pop ds
        int 21h
        pushf
        push ds
        push bx
        push ss
        pop ds
        mov bx, sp
        mov bx, [bx+6]                  ; r
        mov [bx], ax
        mov [bx+4], cx
        mov [bx+6], dx
        mov [bx+8], si
        mov [bx+10], di
        mov [bx+14], es
        pop word [bx+2]
        pop word [bx+12]
        pop word [bx+16]
        add sp, 2
        LEAVE_CALL

; uint32_t dosCall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx,
; uint16_t ds): interrupt 21h with AX-DX and DS from the arguments and ES
; the program's; AX back in the low half, the carry flag in bit 16. The
; short way of the calls that take and give nothing else.
dosCall:
        push ebp
        push ebx
        push esi
        push edi
        push ds
        mov bp, sp                      ; ax, bx, cx in AX, DX, CX; dx at bp+22, ds at bp+26
        mov bx, dx
        mov dx, [bp+22]
        mov ds, [bp+26]
        int 21h
        movzx eax, ax
        jnc .done
        or eax, 10000h
.done:
        pop ds
        pop edi
        pop esi
        pop ebx
        pop ebp
        o32 ret

; void farCallInterrupt(uint32_t target, Regs *regs): enters the far
; handler target (segment high, offset low) as an interrupt would, with the
; registers of the block, and stores them back after its iret.
farCallInterrupt:
        ENTER_CALL                      ; target in EAX, regs in DX
        mov si, dx
        push si                         ; bp-2: the block
        ror eax, 16
        push ax                         ; bp-4: target segment
        ror eax, 16
        push ax                         ; bp-6: target offset
        LOAD_AX_TO_DI
        push word [si+12]               ; bp-8: BP of the block
        mov si, [si+8]
        pushf                           ; the interrupt's frame
        cli
        push cs
        push word .done
        push word [bp-4]
        push word [bp-6]
        mov bp, [bp-8]
        retf                            ; into the handler; its iret comes back
.done:
        STORE_REGS 6                    ; past BP of the block and the target
        add sp, 8
        LEAVE_CALL
