// Interrupt vectors (35h, 25h) and the passing on of an interrupt.
//
// A handler of the program is a near function; a vector holds a far
// pointer. Setting a vector to a handler gives the handler a slot, whose
// entry stub goes into the vector; reading a vector that points at a stub
// gives back the slot's handler, so that a saved vector compares equal to
// the handler that was set. Any other vector travels as a far pointer,
// segment in the high word and offset in the low word.
#include "platform/api/dos.h"
#include "platform/dos/calls.h"
#include "platform/dos/stack_depth.h"

extern "C" {
extern const char __text_start[], __text_end[];

InterruptHandler slotHandlers[SLOT_COUNT];
uint16_t slotStackTops[SLOT_COUNT];
}

namespace {

// Each slot's own stack, for an interrupt that arrives on a foreign one.
alignas(4) uint8_t slotStacks[SLOT_COUNT][SLOT_STACK_BYTES];

uint32_t asFar(InterruptHandler handler) {
    return uint32_t(reinterpret_cast<uintptr_t>(handler));
}

InterruptHandler fromFar(uint16_t seg, uint16_t off) {
    return reinterpret_cast<InterruptHandler>(uintptr_t(uint32_t(seg) << 16 | off));
}

// The slot of handler, taking a free one the first time; -1 when all are
// taken.
int16_t slotOf(InterruptHandler handler) {
    for (int16_t i = 0; i < SLOT_COUNT; i++)
        if (slotHandlers[i] == handler) return i;
    for (int16_t i = 0; i < SLOT_COUNT; i++)
        if (!slotHandlers[i]) {
            for (uint16_t b = 0; b < SLOT_STACK_BYTES; b++)
                slotStacks[i][b] = STACK_PAINT;
            slotStackTops[i] =
                uint16_t(reinterpret_cast<uintptr_t>(&slotStacks[i][SLOT_STACK_BYTES]));
            slotHandlers[i] = handler;
            return i;
        }
    return -1;
}

} // namespace

bool isProgramHandler(InterruptHandler handler) {
    uintptr_t at = reinterpret_cast<uintptr_t>(handler);
    return at >= reinterpret_cast<uintptr_t>(__text_start) &&
           at < reinterpret_cast<uintptr_t>(__text_end);
}

InterruptHandler dosGetVector(uint8_t intNo) {
    DosRegs r = {};
    r.ax = uint16_t(0x3500 | intNo);
    r.ds = programSegment();
    r.es = r.ds;
    dosInt21(&r);
    if (r.es == programSegment())
        for (int16_t i = 0; i < SLOT_COUNT; i++)
            if (slotHandlers[i] && slotEntries[i] == r.bx) return slotHandlers[i];
    return fromFar(r.es, r.bx);
}

void dosSetVector(uint8_t intNo, InterruptHandler handler) {
    DosRegs r = {};
    r.ax = uint16_t(0x2500 | intNo);
    r.es = programSegment();
    uint32_t far = asFar(handler);
    if (isProgramHandler(handler)) {
        int16_t slot = slotOf(handler);
        if (slot < 0) return;
        r.ds = programSegment();
        r.dx = slotEntries[slot];
    } else {
        r.ds = uint16_t(far >> 16);
        r.dx = uint16_t(far);
    }
    dosInt21(&r);
}

void chainInterrupt(InterruptHandler previous, Regs *regs) {
    if (!previous) return;
    if (isProgramHandler(previous)) {
        previous(regs);
        return;
    }
    StubFrame *frame = reinterpret_cast<StubFrame *>(regs);
    if (frame->mark == STUB_FRAME_MARK) {
        // Inside a stub: it jumps on once every register is restored.
        frame->chainTarget = asFar(previous);
        return;
    }
    farCallInterrupt(asFar(previous), regs);
}
