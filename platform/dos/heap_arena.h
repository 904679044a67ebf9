// A first-fit heap over one block of memory of less than 64 KiB: each block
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

// Expects: end - start even, from 16 bytes to below 64 KiB (a block's size
// is a 16-bit count: a whole 64 KiB would read as 0).
void arenaInit(HeapArena *arena, uint8_t *start, uint8_t *end);
// Null when no free block is large enough, or for 0 bytes.
void *arenaAlloc(HeapArena *arena, size_t sizeBytes);
// Null is ignored.
void arenaFree(HeapArena *arena, void *block);

#endif
