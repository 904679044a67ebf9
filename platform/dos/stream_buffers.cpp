// The stream buffers of the DOS build: outside the program's segment, in
// the memory DOS gave the program above it (a .COM program is given all
// there is, and the program asks DOS for none), shared out evenly between
// the stream records, each at most FE00h bytes (one DOS call, a whole
// number of sectors). With less than a sector's worth each, the streams
// have none and go straight to DOS.
#include "platform/api/bios.h"
#include "platform/api/transfer.h"
#include "platform/dos/calls.h"
#include "platform/runtime/stream_table.h"

namespace {

const uint16_t BUFFER_MAX_PARAGRAPHS = 0xFE0;
const uint16_t SECTOR_PARAGRAPHS = 0x20;
const uint16_t SEGMENT_PARAGRAPHS = 0x1000;
const uint16_t PSP_MEMORY_TOP = 0x0002; // the first paragraph past the program's memory

struct BufferPlan {
    bool planned;
    uint16_t paragraphs; // of each buffer
    uint16_t firstSegment;
};
BufferPlan plan = {false, 0, 0};

const BufferPlan &bufferPlan() {
    if (!plan.planned) {
        uint16_t seg = programSegment();
        uint16_t top = peekWord(seg, PSP_MEMORY_TOP);
        uint16_t first = uint16_t(seg + SEGMENT_PARAGRAPHS);
        uint16_t each = top > first ? uint16_t((top - first) / KELD_STREAM_COUNT) : 0;
        if (each > BUFFER_MAX_PARAGRAPHS) each = BUFFER_MAX_PARAGRAPHS;
        each = uint16_t(each - each % SECTOR_PARAGRAPHS);
        plan.paragraphs = each;
        plan.firstSegment = first;
        plan.planned = true;
    }
    return plan;
}

uint16_t segmentOf(int16_t slot) {
    const BufferPlan &p = bufferPlan();
    return uint16_t(p.firstSegment + uint16_t(slot) * p.paragraphs);
}

uint32_t offsetOf(const void *p) {
    return uint32_t(reinterpret_cast<uintptr_t>(p));
}

// Moves n bytes with a string move, four at a time and the rest singly:
// from the program's segment into seg when intoFar, else from seg.
void farMove(uint16_t seg, uint32_t farOff, uint32_t nearOff, uint32_t n, bool intoFar) {
    uint32_t count = n / 4;
    if (intoFar) {
        asm volatile("pushw %%es\n\tmovw %w[seg], %%es\n\trep movsl\n\t"
                     "movl %[rest], %%ecx\n\trep movsb\n\tpopw %%es"
                     : "+D"(farOff), "+S"(nearOff), "+c"(count)
                     : [seg] "r"(seg), [rest] "r"(n % 4)
                     : "memory");
    } else {
        asm volatile("pushw %%ds\n\tmovw %w[seg], %%ds\n\trep movsl\n\t"
                     "movl %[rest], %%ecx\n\trep movsb\n\tpopw %%ds"
                     : "+D"(nearOff), "+S"(farOff), "+c"(count)
                     : [seg] "r"(seg), [rest] "r"(n % 4)
                     : "memory");
    }
}

} // namespace

uint32_t streamBufferBytes(int16_t) {
    return uint32_t(bufferPlan().paragraphs) * 16;
}

int16_t streamBufferFill(uint16_t handle, int16_t slot, uint32_t count, uint32_t *done) {
    uint16_t moved = 0;
    int16_t err = dosReadFar(handle, segmentOf(slot), uint16_t(count), &moved);
    *done = moved;
    return err;
}

int16_t streamBufferDrain(uint16_t handle, int16_t slot, uint32_t count, uint32_t *done) {
    uint16_t moved = 0;
    int16_t err = dosWriteFar(handle, segmentOf(slot), uint16_t(count), &moved);
    *done = moved;
    return err;
}

void streamBufferGet(int16_t slot, uint32_t at, void *dst, uint32_t n) {
    farMove(segmentOf(slot), at, offsetOf(dst), n, false);
}

void streamBufferPut(int16_t slot, uint32_t at, const void *src, uint32_t n) {
    farMove(segmentOf(slot), at, offsetOf(src), n, true);
}
