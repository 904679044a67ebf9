// Ports, real-mode memory and the interrupt flag, each one instruction.
// Memory outside the program's segment is reached through FS, so that ES
// stays equal to DS for the compiler's own string moves.
#include "platform/api/bios.h"

uint8_t inPort(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void outPort(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

uint8_t peekByte(uint16_t seg, uint16_t off) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(seg), "r"(uint32_t(off))
                 : "memory");
    return value;
}

uint16_t peekWord(uint16_t seg, uint16_t off) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(seg), "r"(uint32_t(off))
                 : "memory");
    return value;
}

void pokeByte(uint16_t seg, uint16_t off, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :
                 : "r"(seg), "r"(uint32_t(off)), "q"(value)
                 : "memory");
}

void pokeWord(uint16_t seg, uint16_t off, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)"
                 :
                 : "r"(seg), "r"(uint32_t(off)), "r"(value)
                 : "memory");
}

void pokeBlock(uint16_t seg, uint16_t off, const void *src, uint16_t count) {
    // One string move with ES borrowed for the destination.
    uint32_t di = off;
    uint32_t si = uint32_t(reinterpret_cast<uintptr_t>(src));
    uint32_t cx = count;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es"
                 : "+D"(di), "+S"(si), "+c"(cx)
                 : "r"(seg)
                 : "memory");
}

void pokeCells(uint16_t seg, uint16_t off, const char *text, uint16_t count, uint8_t attr) {
    // A character loaded, stored with the attribute as one cell word: three
    // instructions a cell, with ES borrowed for the destination.
    uint32_t di = off;
    uint32_t si = uint32_t(reinterpret_cast<uintptr_t>(text));
    uint32_t cx = count;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tmovb %4, %%ah\n\tjecxz 2f\n"
                 "1:\tlodsb\n\tstosw\n\tloop 1b\n"
                 "2:\tpopw %%es"
                 : "+D"(di), "+S"(si), "+c"(cx)
                 : "r"(seg), "q"(attr)
                 : "eax", "memory");
}

void disableInterrupts(void) {
    asm volatile("cli" ::: "memory");
}

void enableInterrupts(void) {
    asm volatile("sti" ::: "memory");
}
