/* A tiny-model .COM program: code, data and .bss in one 64 KiB segment
   from 100h, .bss kept out of the file, then the heap, then the main stack
   at the top of the segment. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

MAIN_STACK_BYTES = 0x800;
HEAP_MIN_BYTES = 12288;

SECTIONS
{
    . = 0x100;
    .text : {
        __text_start = .;
        *(.start)
        *(.text .text.*)
        __text_end = .;
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    __file_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    . = ALIGN(16);
    __heap_start = .;
    __heap_end = 0x10000 - MAIN_STACK_BYTES;
    dosStackTop = 0xFFFC;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors) }
}

ASSERT(__heap_end - __heap_start >= HEAP_MIN_BYTES, "less than 12 KiB of heap left")
