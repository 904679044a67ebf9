// Stack depths: how far below its top the paint of a stack was overwritten.
#include "platform/dos/stack_depth.h"
#include "platform/dos/calls.h"

extern "C" {
extern uint8_t __heap_end[], dosStackTop[];
}

namespace {

uint16_t depth(const uint8_t *bottom, const uint8_t *top) {
    const uint8_t *p = bottom;
    while (p < top && *p == STACK_PAINT)
        p++;
    return uint16_t(top - p);
}

} // namespace

uint16_t mainStackDepth(void) {
    return depth(__heap_end, dosStackTop);
}

uint16_t handlerStackDepth(InterruptHandler handler) {
    for (int16_t i = 0; i < SLOT_COUNT; i++)
        if (slotHandlers[i] == handler) {
            const uint8_t *top = reinterpret_cast<const uint8_t *>(uintptr_t(slotStackTops[i]));
            return depth(top - SLOT_STACK_BYTES, top);
        }
    return 0;
}
