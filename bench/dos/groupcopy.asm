; A copy loop with buffers, as INSTALL.COM's streams make it: each file of
; D:\KELDINST read into the next segment six 10240-byte chunks at a time,
; each chunk moved from there into this program's segment and from there
; into the segment after, which is written with one DOS call. The moves go
; by string moves, or with -DXMS by the XMS driver's block move (function
; 0Bh, handle 0). Prints LABEL and the microseconds it took, for the
; variants of docs/DOS.md (node bench/dos_copy_bench.js --variants).
bits 16
cpu 386
org 100h
%define CHUNK 10240
%define GROUP 6
start:
        call clockStart
        call clockRead
        mov [t0], eax
        mov ax, cs
        add ax, 1000h
        mov [segA], ax
        add ax, 1000h
        mov [segB], ax
%ifdef XMS
        mov ax, 4300h
        int 2Fh
        cmp al, 80h
        jne .done
        mov ax, 4310h
        int 2Fh
        mov [xmsEntry], bx
        mov [xmsEntry+2], es
        push cs
        pop es
%endif
        mov dx, targetDir
        mov ah, 39h
        int 21h
        mov dx, pattern
        xor cx, cx
        mov ah, 4Eh
        int 21h
        jc .done
.file:
        mov si, 80h + 1Eh
        mov di, sourceName
        call appendName
        mov si, 80h + 1Eh
        mov di, targetName
        call appendName
        mov dx, sourcePath
        mov ax, 3D00h
        int 21h
        jc .done
        mov [source], ax
        mov dx, targetPath
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc .done
        mov [target], ax
.group:
        push ds
        mov bx, [source]
        mov cx, CHUNK*GROUP
        mov ds, [segA]
        xor dx, dx
        mov ah, 3Fh
        int 21h
        pop ds
        jc .done
        mov [got], ax
        xor ax, ax
        mov [pos], ax
.sub:
        mov cx, [got]
        sub cx, [pos]
        jbe .subdone
        cmp cx, CHUNK
        jbe .n
        mov cx, CHUNK
.n:     mov [n], cx
%ifdef XMS
        inc cx
        and cx, 0FFFEh
        mov [mv], cx
        mov word [mv+2], 0
        mov word [mv+4], 0
        mov ax, [pos]
        mov [mv+6], ax
        mov ax, [segA]
        mov [mv+8], ax
        mov word [mv+10], 0
        mov word [mv+12], buffer
        mov [mv+14], cs
        mov si, mv
        mov ah, 0Bh
        call far [xmsEntry]
%else
        push ds
        mov si, [pos]
        mov di, buffer
        add cx, 3
        shr cx, 2
        mov ds, [cs:segA]
        rep movsd
        pop ds
%endif
%ifdef XMS
        mov word [mv+4], 0
        mov word [mv+6], buffer
        mov [mv+8], cs
        mov word [mv+10], 0
        mov ax, [pos]
        mov [mv+12], ax
        mov ax, [segB]
        mov [mv+14], ax
        mov si, mv
        mov ah, 0Bh
        call far [xmsEntry]
%else
        mov di, [pos]
        mov si, buffer
        mov cx, [n]
        add cx, 3
        shr cx, 2
        mov es, [segB]
        rep movsd
        push cs
        pop es
%endif
        mov ax, [n]
        add [pos], ax
        jmp .sub
.subdone:
        push ds
        mov bx, [target]
        mov cx, [got]
        mov ds, [segB]
        xor dx, dx
        mov ah, 40h
        int 21h
        pop ds
        cmp word [got], CHUNK*GROUP
        je .group
        mov bx, [source]
        mov ah, 3Eh
        int 21h
        mov bx, [target]
        mov ah, 3Eh
        int 21h
        mov ah, 4Fh
        int 21h
        jnc .file
.done:
        call clockRead
        sub eax, [t0]
        push eax
        mov si, label
        call printText
        pop eax
        call printMicros
        mov ax, 4C00h
        int 21h
appendName:
        lodsb
        stosb
        test al, al
        jnz appendName
        ret
%include "clock.inc"
label: db LABEL, " ", 0
pattern: db "D:\KELDINST\*.*", 0
targetDir: db "C:\BARE", 0
sourcePath: db "D:\KELDINST\"
sourceName: times 13 db 0
targetPath: db "C:\BARE\"
targetName: times 13 db 0
t0: dd 0
source: dw 0
target: dw 0
segA: dw 0
segB: dw 0
got: dw 0
pos: dw 0
n: dw 0
xmsEntry: dd 0
mv: times 16 db 0
align 16
buffer:
