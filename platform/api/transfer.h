// The platform's block transfer for the byte streams: moves up to a stream
// buffer's worth of bytes between a DOS handle and memory in one call, with
// the results, errors and critical errors of the DOS read and write (3Fh,
// 40h). Each platform moves the block in the pieces it moves best; a read
// ends early only at the end of the file, a write only when the disk took
// fewer bytes than given.
#ifndef PLATFORM_TRANSFER_H
#define PLATFORM_TRANSFER_H

#include <stdint.h>

int16_t blockRead(uint16_t handle, void *buf, uint32_t count, uint32_t *done);
int16_t blockWrite(uint16_t handle, const void *buf, uint32_t count, uint32_t *done);

#endif
