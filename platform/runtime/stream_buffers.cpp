// The stream buffers as a fixed table in the program's own memory, for the
// virtual PC's build (the DOS build keeps its own, platform/dos/).
#include "platform/api/runtime.h"
#include "platform/api/transfer.h"
#include "platform/runtime/stream_table.h"

namespace {

// Aligned, so that a copy between a buffer and a page-aligned block of a
// file never meets the slow case where the destination lies a few bytes
// past the source.
struct alignas(64) Buffer {
    uint8_t bytes[KELD_STREAM_BUFFER];
};
Buffer buffers[KELD_STREAM_COUNT];

} // namespace

uint32_t streamBufferBytes(int16_t) {
    return KELD_STREAM_BUFFER;
}

int16_t streamBufferFill(uint16_t handle, int16_t slot, uint32_t count, uint32_t *done) {
    return blockRead(handle, buffers[slot].bytes, count, done);
}

int16_t streamBufferDrain(uint16_t handle, int16_t slot, uint32_t count, uint32_t *done) {
    return blockWrite(handle, buffers[slot].bytes, count, done);
}

void streamBufferGet(int16_t slot, uint32_t at, void *dst, uint32_t n) {
    memCopy(dst, buffers[slot].bytes + at, n);
}

void streamBufferPut(int16_t slot, uint32_t at, const void *src, uint32_t n) {
    memCopy(buffers[slot].bytes + at, src, n);
}
