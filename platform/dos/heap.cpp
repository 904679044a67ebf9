// The heap: the part of the program's segment between the end of .bss and
// the main stack, handed out by the first-fit arena.
#include "platform/api/runtime.h"
#include "platform/dos/heap_arena.h"

extern "C" {
extern uint8_t __heap_start[], __heap_end[];
}

namespace {

struct HeapState {
    bool started;
    HeapArena arena;
};
HeapState heap = {false, {0, 0}};

HeapArena *arena() {
    if (!heap.started) {
        arenaInit(&heap.arena, __heap_start, __heap_end);
        heap.started = true;
    }
    return &heap.arena;
}

} // namespace

void *heapAlloc(size_t sizeBytes) {
    return arenaAlloc(arena(), sizeBytes);
}

void heapFree(void *block) {
    arenaFree(arena(), block);
}
