// The static pool: 4096 bytes handed out as a stack, for windows that must
// not touch the heap.
#include <stdint.h>

#include "window/window.h"

uint8_t staticPool[STATIC_POOL_SIZE];

void *poolAlloc(int16_t n) {
    if (n < 0) return nullptr;
    uintptr_t room = uintptr_t(staticPool + STATIC_POOL_SIZE) - uintptr_t(windows.poolTop);
    if (uintptr_t(n) > room) return nullptr;
    uint8_t *block = windows.poolTop;
    windows.poolTop += n;
    return block;
}

void poolRelease(void *block) {
    uintptr_t at = uintptr_t(block);
    uintptr_t first = uintptr_t(staticPool);
    if (at < first || at >= first + uintptr_t(STATIC_POOL_SIZE)) return;
    windows.poolTop = staticPool + (at - first);
}
