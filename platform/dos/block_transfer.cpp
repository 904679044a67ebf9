// The block transfer of the streams: DOS reads and writes (3Fh, 40h) of at
// most FE00h bytes each, until the block is moved or a piece comes up
// short.
#include "platform/api/dos.h"
#include "platform/api/transfer.h"

namespace {

const uint32_t PIECE_BYTES = 0xFE00;

// Moves count bytes in pieces until done or a piece comes up short: read
// into `into`, or, when it is null, written from `from`.
int16_t pieces(uint16_t handle, uint8_t *into, const uint8_t *from, uint32_t count,
               uint32_t *done) {
    *done = 0;
    while (*done < count) {
        uint32_t left = count - *done;
        uint16_t want = uint16_t(left > PIECE_BYTES ? PIECE_BYTES : left);
        uint16_t moved = 0;
        int16_t err = into ? dosRead(handle, into + *done, want, &moved)
                           : dosWrite(handle, from + *done, want, &moved);
        if (err != 0) return err;
        *done += moved;
        if (moved < want) break;
    }
    return 0;
}

} // namespace

int16_t blockRead(uint16_t handle, void *buf, uint32_t count, uint32_t *done) {
    return pieces(handle, static_cast<uint8_t *>(buf), 0, count, done);
}

int16_t blockWrite(uint16_t handle, const void *buf, uint32_t count, uint32_t *done) {
    return pieces(handle, 0, static_cast<const uint8_t *>(buf), count, done);
}
