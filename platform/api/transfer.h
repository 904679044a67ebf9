// The platform's transfers for the byte streams, with the results, errors
// and critical errors of the DOS read and write (3Fh, 40h): a read ends
// early only at the end of the file, a write only when the disk took fewer
// bytes than given.
//   - The block transfer moves any number of bytes between a DOS handle and
//     the caller's memory in one call; each platform moves the block in the
//     pieces it moves best.
//   - Each stream record (by its index) has a buffer that the platform
//     keeps where it likes (the DOS build outside the program's segment):
//     its size, the DOS transfers to and from its start, and the copies
//     between it and the caller's memory.
#ifndef PLATFORM_TRANSFER_H
#define PLATFORM_TRANSFER_H

#include <stdint.h>

int16_t blockRead(uint16_t handle, void *buf, uint32_t count, uint32_t *done);
int16_t blockWrite(uint16_t handle, const void *buf, uint32_t count, uint32_t *done);

// Bytes of the buffer of record slot; 0 when there is none, and then every
// transfer of the stream goes straight to DOS.
uint32_t streamBufferBytes(int16_t slot);
// DOS reads up to count bytes into the buffer, writes its first count.
int16_t streamBufferFill(uint16_t handle, int16_t slot, uint32_t count, uint32_t *done);
int16_t streamBufferDrain(uint16_t handle, int16_t slot, uint32_t count, uint32_t *done);
// Copies n bytes from the buffer at offset at to dst, or from src into it.
void streamBufferGet(int16_t slot, uint32_t at, void *dst, uint32_t n);
void streamBufferPut(int16_t slot, uint32_t at, const void *src, uint32_t n);

#endif
