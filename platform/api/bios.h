// PC BIOS and hardware services: the machine as the program sees it.
//
// BIOS services are raised with a register block that is read back after
// the call; registers a service does not set keep what the block held.
// Memory is addressed as segment:offset (video memory at B800h/B000h, the
// BIOS data area at 0040h). Interrupt handlers are plain functions that
// receive the interrupted registers and may change them (the answer of a
// critical-error handler travels back in AX).
#ifndef PLATFORM_BIOS_H
#define PLATFORM_BIOS_H

#include <stddef.h>
#include <stdint.h>

struct WordRegs {
    uint16_t ax, bx, cx, dx, si, di, bp, flags;
};
struct ByteRegs {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
// x: the word registers; h: the byte halves of AX-DX (low byte first).
union Regs {
    WordRegs x;
    ByteRegs h;
};

const uint16_t FLAG_CARRY = 0x0001;
const uint16_t FLAG_ZERO = 0x0040;

// Raises BIOS interrupt intNo (10h, 11h, 16h, 1Ah) with *regs; the service's
// results are in *regs on return, flags included.
void biosInterrupt(uint8_t intNo, Regs *regs);

// I/O ports: 3DAh status (bit 0 = retrace), 42h/43h timer counter 2,
// 61h speaker gate.
uint8_t inPort(uint16_t port);
void outPort(uint16_t port, uint8_t value);

// Real-mode memory, one access each.
uint8_t peekByte(uint16_t seg, uint16_t off);
uint16_t peekWord(uint16_t seg, uint16_t off);
void pokeByte(uint16_t seg, uint16_t off, uint8_t value);
void pokeWord(uint16_t seg, uint16_t off, uint16_t value);
// Copies count bytes from src to seg:off as one block (a string move).
void pokeBlock(uint16_t seg, uint16_t off, const void *src, uint16_t count);
// Writes count character cells from seg:off on, each a character of text
// (the cell's low byte) in attribute attr (its high byte), in one pass.
void pokeCells(uint16_t seg, uint16_t off, const char *text, uint16_t count, uint8_t attr);

// The CPU's interrupt flag (CLI/STI).
void disableInterrupts(void);
void enableInterrupts(void);

// An interrupt handler; regs holds the interrupted registers.
typedef void (*InterruptHandler)(Regs *regs);

// Passes an interrupt on to the handler that was installed before ours
// (the far jump through a saved vector). A null handler returns at once.
void chainInterrupt(InterruptHandler previous, Regs *regs);

// BIOS data area fields used by the program.
const uint16_t BIOS_DATA_SEG = 0x0040;
const uint16_t BDA_TICK_COUNT = 0x006C; // 32-bit ticks since midnight
const uint16_t BDA_MIDNIGHT = 0x0070;   // nonzero once the count wrapped
const uint16_t BDA_BREAK_FLAG = 0x0071; // bit 7 set by Ctrl-Break

#endif
