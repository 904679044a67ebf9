// The block transfer of the streams: one long transfer each way.
#include "platform/api/transfer.h"
#include "platform/dosfs/long_transfers.h"

int16_t blockRead(uint16_t handle, void *buf, uint32_t count, uint32_t *done) {
    return dosReadLong(handle, buf, count, done);
}

int16_t blockWrite(uint16_t handle, const void *buf, uint32_t count, uint32_t *done) {
    return dosWriteLong(handle, buf, count, done);
}
