; Runs D:\INSTALL.COM with its keys given by a hook of the BIOS keyboard
; service: "y" for the terms, Enter for each drive prompt, Enter for the
; box at the end. The time from the key that starts the installation to
; the program asking for the next one is the copy; printed as "install"
; and microseconds.
;
; A check for a key (01h) right after a key was read finds none, so that
; the program's flush of waiting keys ends; any other check finds the next
; key waiting. Past the last key the BIOS answers again.
bits 16
cpu 386
org 100h

KEY_COUNT equ 4
START_KEY equ 2                         ; the target prompt's Enter
STACK_BYTES equ 256

start:
        mov sp, stackTop
        mov bx, (programEnd - start + 100h + 15) / 16
        mov ah, 4Ah                     ; keep only this program's memory
        int 21h
        mov ax, 3516h
        int 21h
        mov [oldKeyboard], bx
        mov [oldKeyboard + 2], es
        mov dx, keyboard
        mov ax, 2516h
        int 21h
        call clockStart
        mov ax, cs
        mov [params + 4], ax
        mov [params + 8], ax
        mov [params + 12], ax
        mov es, ax
        mov bx, params
        mov dx, programPath
        mov ax, 4B00h
        int 21h
        mov ax, cs
        mov ds, ax
        mov es, ax
        cli
        mov ss, ax
        mov sp, stackTop
        sti
        push ds
        lds dx, [oldKeyboard]
        mov ax, 2516h
        int 21h
        pop ds
        mov si, label
        call printText
        mov eax, [t1]
        sub eax, [t0]
        call printMicros
        mov ax, 4C00h
        int 21h

keyboard:
        cmp byte [cs:next], KEY_COUNT
        jae .bios
        cmp ah, 00h
        je .read
        cmp ah, 10h
        je .read
        cmp ah, 01h
        je .check
        cmp ah, 11h
        je .check
.bios:
        jmp far [cs:oldKeyboard]
.read:
        push bx
        movzx bx, byte [cs:next]
        cmp bx, START_KEY + 1
        jne .key
        push eax
        call clockRead
        mov [cs:t1], eax
        pop eax
.key:
        shl bx, 1
        mov ax, [cs:keys + bx]
        shr bx, 1
        inc byte [cs:next]
        mov byte [cs:justRead], 1
        cmp bx, START_KEY
        jne .served
        push eax
        call clockRead
        mov [cs:t0], eax
        pop eax
        mov ax, [cs:keys + START_KEY * 2]
.served:
        pop bx
        iret
.check:
        push bp
        mov bp, sp
        cmp byte [cs:justRead], 0
        je .waiting
        mov byte [cs:justRead], 0
        or word [bp + 6], 40h           ; ZF: no key
        pop bp
        iret
.waiting:
        and word [bp + 6], ~40h
        push bx
        movzx bx, byte [cs:next]
        shl bx, 1
        mov ax, [cs:keys + bx]
        pop bx
        pop bp
        iret

%include "clock.inc"

keys: dw 1579h, 1C0Dh, 1C0Dh, 1C0Dh
next: db 0
justRead: db 1
oldKeyboard: dd 0
t0: dd 0
t1: dd 0
label: db "install ", 0
programPath: db "D:\INSTALL.COM", 0
tail: db 0, 13
params:
        dw 0                            ; the environment: this program's
        dw tail, 0
        dw 5Ch, 0
        dw 6Ch, 0
align 16
stack: times STACK_BYTES db 0
stackTop:
programEnd:
