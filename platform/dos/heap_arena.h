// A first-fit heap over one block of memory of at most 64 KiB: each block
// starts with a header of its size (header included) and whether it is
// free; a block is split when the rest is worth a block of its own, and a
// freed block merges with the free blocks after it when a search passes.
// Blocks are of even size.
#ifndef PLATFORM_DOS_HEAP_ARENA_H
#define PLATFORM_DOS_HEAP_ARENA_H

#include <stddef.h>
#include <stdint.h>

struct HeapArena {
    uint8_t *start;
    uint8_t *end;
};

const uint16_t ARENA_HEADER_BYTES = 4;
const uint16_t ARENA_SPLIT_MIN_BYTES = 16; // a remainder worth a block of its own

// Expects: end - start even, between 16 bytes and 64 KiB.
void arenaInit(HeapArena *arena, uint8_t *start, uint8_t *end);
// Null when no free block is large enough, or for 0 bytes.
void *arenaAlloc(HeapArena *arena, size_t sizeBytes);
// Null is ignored.
void arenaFree(HeapArena *arena, void *block);

#endif
