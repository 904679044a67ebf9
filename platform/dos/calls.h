// Inside the DOS platform: the assembly routines of start.asm and the
// handler slots of stubs.asm, as the C++ side calls and fills them.
#ifndef PLATFORM_DOS_CALLS_H
#define PLATFORM_DOS_CALLS_H

#include "platform/api/bios.h"

// The registers of an interrupt 21h call, segments included.
struct DosRegs {
    uint16_t ax, bx, cx, dx, si, di, ds, es, flags;
};

extern "C" {
// Interrupt 21h with the block's registers; the results come back in it.
void dosInt21(DosRegs *regs);
// Interrupt 21h with AX-DX and DS, ES the program's: AX in the low half
// of the result, the carry flag in DOS_CALL_CARRY.
uint32_t dosCall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t ds);
// Enters the far handler target (segment high, offset low) as an
// interrupt would and stores the registers it returns.
void farCallInterrupt(uint32_t target, Regs *regs);
// The one segment of code, data and stack.
inline uint16_t programSegment(void) {
    uint16_t seg;
    asm("movw %%cs, %0" : "=r"(seg));
    return seg;
}

const uint32_t DOS_CALL_CARRY = 0x10000;

// Handler slots: the stub of slot i enters slotHandlers[i], on the stack
// whose top is slotStackTops[i] when it came from a foreign stack.
const int16_t SLOT_COUNT = 4;
const uint16_t SLOT_STACK_BYTES = 768;
extern InterruptHandler slotHandlers[SLOT_COUNT];
extern uint16_t slotStackTops[SLOT_COUNT];
extern uint16_t slotEntries[SLOT_COUNT]; // offsets of the stubs
}

// The block a stub hands its handler is followed by the chain target the
// handler may set and a marker that tells such a block from any other.
struct StubFrame {
    Regs regs;
    uint32_t chainTarget; // segment high, offset low; 0: return with iret
    uint16_t mark;
};
const uint16_t STUB_FRAME_MARK = 0xC4E1;

// DOS reads and writes (3Fh, 40h) of count bytes at seg:0000, outside the
// program's segment; done gets the bytes moved, 0 on failure.
int16_t dosReadFar(uint16_t handle, uint16_t seg, uint16_t count, uint16_t *done);
int16_t dosWriteFar(uint16_t handle, uint16_t seg, uint16_t count, uint16_t *done);

// The stream buffers' plan (stream_buffers.cpp) and what it was chosen
// from: timer counts of PROBE_ROUNDS DOS writes of a chunk to NUL, and of
// as many block moves of a chunk by the XMS driver and by string moves (0
// for one not timed: no driver, or the driver's moves so quick that string
// moves were not measured); measured false when the buffers were too small
// for the choice.
struct StreamChoice {
    bool measured;
    bool byXms;
    uint32_t bufferBytes; // each; 0: straight to DOS
    uint32_t cpuMove, xmsMove, dosWrite;
};
const StreamChoice &streamChoice();

// A near handler of the program, told from a far vector by its value.
bool isProgramHandler(InterruptHandler handler);

#endif
