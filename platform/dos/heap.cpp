// The heap: the part of the program's segment between the end of .bss and
// the main stack, handed out first fit. Each block starts with a header of
// its size (header included) and whether it is free; a freed block merges
// with the free blocks that follow it when a search passes them.
#include "platform/runtime.h"

extern "C" {
extern uint8_t __heap_start[], __heap_end[];
}

namespace {

struct Header {
    uint16_t sizeBytes;
    uint16_t isFree;
};
const uint16_t HEADER_BYTES = sizeof(Header);
const uint16_t SPLIT_MIN_BYTES = 16; // a remainder worth a block of its own

struct HeapState {
    bool started;
};
HeapState heap = {false};

Header *at(uint8_t *p) {
    return reinterpret_cast<Header *>(p);
}

void start() {
    // The first block is all of the heap (at most 64 KiB minus the image).
    Header *first = at(__heap_start);
    first->sizeBytes = uint16_t(__heap_end - __heap_start);
    first->isFree = 1;
    heap.started = true;
}

} // namespace

void *heapAlloc(size_t sizeBytes) {
    if (!heap.started) start();
    if (sizeBytes == 0 || sizeBytes > uint32_t(__heap_end - __heap_start)) return 0;
    uint16_t need = uint16_t((sizeBytes + HEADER_BYTES + 1) & ~size_t(1));
    for (uint8_t *p = __heap_start; p < __heap_end; p += at(p)->sizeBytes) {
        Header *h = at(p);
        if (!h->isFree) continue;
        while (p + h->sizeBytes < __heap_end && at(p + h->sizeBytes)->isFree)
            h->sizeBytes = uint16_t(h->sizeBytes + at(p + h->sizeBytes)->sizeBytes);
        if (h->sizeBytes < need) continue;
        if (h->sizeBytes - need >= SPLIT_MIN_BYTES) {
            Header *rest = at(p + need);
            rest->sizeBytes = uint16_t(h->sizeBytes - need);
            rest->isFree = 1;
            h->sizeBytes = need;
        }
        h->isFree = 0;
        return p + HEADER_BYTES;
    }
    return 0;
}

void heapFree(void *block) {
    if (!block) return;
    at(static_cast<uint8_t *>(block) - HEADER_BYTES)->isFree = 1;
}
