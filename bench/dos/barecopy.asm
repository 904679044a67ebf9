; The least a DOS program takes to copy the CD's files: every file of
; D:\KELDINST to C:\BARE, each read and written in CHUNK-byte pieces with
; nothing else on the way. Prints "bare" and the microseconds it took.
; With -DMOVES=N each chunk is moved N times into the next segment by
; string moves before its write, and with -DLABEL="name" the line names
; it: the variants of docs/DOS.md (node bench/dos_copy_bench.js --variants).
bits 16
cpu 386
org 100h

%ifndef CHUNK
%define CHUNK 32768
%endif
%ifndef LABEL
%define LABEL "bare"
%endif

start:
        call clockStart
        call clockRead
        mov [t0], eax
        mov dx, targetDir
        mov ah, 39h
        int 21h                         ; an existing folder is no harm
        mov dx, pattern
        xor cx, cx
        mov ah, 4Eh
        int 21h
        jc .done
.file:
        mov si, 80h + 1Eh               ; the name in the default transfer area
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
.chunk:
        mov bx, [source]
        mov cx, CHUNK
        mov dx, buffer
        mov ah, 3Fh
        int 21h
        jc .done
        mov cx, ax
        jcxz .closed
%ifdef MOVES
        push cx
        mov bp, MOVES
.move:
        push cx
        mov si, buffer
        mov ax, cs
        add ax, 1000h
        mov es, ax
        xor di, di
        add cx, 3
        shr cx, 2
        rep movsd
        pop cx
        dec bp
        jnz .move
        push cs
        pop es
        pop cx
%endif
        mov bx, [target]
        mov ah, 40h
        int 21h
        jc .done
        cmp cx, CHUNK
        je .chunk
.closed:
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

; Copies the zero-ended name at SI to DI, its zero with it.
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
align 16
buffer:
