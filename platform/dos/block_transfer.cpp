// The block transfer of the streams: DOS reads and writes (3Fh, 40h) of at
// most FE00h bytes each, until the block is moved or a piece comes up
// short.
#include "platform/dos.h"
#include "platform/transfer.h"

namespace {
const uint32_t PIECE_BYTES = 0xFE00;
}

int16_t blockRead(uint16_t handle, void *buf, uint32_t count, uint32_t *done) {
    uint8_t *at = static_cast<uint8_t *>(buf);
    *done = 0;
    while (*done < count) {
        uint32_t left = count - *done;
        uint16_t want = uint16_t(left > PIECE_BYTES ? PIECE_BYTES : left);
        uint16_t got = 0;
        int16_t err = dosRead(handle, at + *done, want, &got);
        if (err != 0) return err;
        *done += got;
        if (got < want) break;
    }
    return 0;
}

int16_t blockWrite(uint16_t handle, const void *buf, uint32_t count, uint32_t *done) {
    const uint8_t *at = static_cast<const uint8_t *>(buf);
    *done = 0;
    while (*done < count) {
        uint32_t left = count - *done;
        uint16_t want = uint16_t(left > PIECE_BYTES ? PIECE_BYTES : left);
        uint16_t put = 0;
        int16_t err = dosWrite(handle, at + *done, want, &put);
        if (err != 0) return err;
        *done += put;
        if (put < want) break;
    }
    return 0;
}
