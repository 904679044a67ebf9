// The first-fit heap over one block of memory.
#include "platform/dos/heap_arena.h"

namespace {

// Block headers lie end to end through the arena, so a block's address plus its size is the next
// header. The allocation walk relies on this, and splitting and merging both preserve the total.
// Freeing only sets a flag, leaving merges to later searches.
struct Header {
    uint16_t sizeBytes;
    uint16_t isFree;
};
static_assert(sizeof(Header) == ARENA_HEADER_BYTES, "a block header is 4 bytes");

Header *at(uint8_t *p) {
    return reinterpret_cast<Header *>(p);
}

} // namespace

void arenaInit(HeapArena *arena, uint8_t *start, uint8_t *end) {
    arena->start = start;
    arena->end = end;
    Header *first = at(start);
    first->sizeBytes = uint16_t(end - start);
    first->isFree = 1;
}

void *arenaAlloc(HeapArena *arena, size_t sizeBytes) {
    // Bounding the request first keeps need within the arena, and so within 16 bits.
    if (sizeBytes == 0 || sizeBytes > size_t(arena->end - arena->start) - ARENA_HEADER_BYTES)
        return 0;
    // Rounds up to even: 5 bytes give (5 + 4 + 1) & ~1 = 10.
    uint16_t need = uint16_t((sizeBytes + ARENA_HEADER_BYTES + 1) & ~size_t(1));
    for (uint8_t *p = arena->start; p < arena->end; p += at(p)->sizeBytes) {
        Header *h = at(p);
        if (!h->isFree) continue;
        while (p + h->sizeBytes < arena->end && at(p + h->sizeBytes)->isFree)
            h->sizeBytes = uint16_t(h->sizeBytes + at(p + h->sizeBytes)->sizeBytes);
        if (h->sizeBytes < need) continue;
        // A smaller remainder stays in the block, whose size still covers it.
        if (h->sizeBytes - need >= ARENA_SPLIT_MIN_BYTES) {
            Header *rest = at(p + need);
            rest->sizeBytes = uint16_t(h->sizeBytes - need);
            rest->isFree = 1;
            h->sizeBytes = need;
        }
        h->isFree = 0;
        return p + ARENA_HEADER_BYTES;
    }
    return 0;
}

void arenaFree(HeapArena *, void *block) {
    if (!block) return;
    // The header sits just below the pointer, so block must come from arenaAlloc.
    at(static_cast<uint8_t *>(block) - ARENA_HEADER_BYTES)->isFree = 1;
}
