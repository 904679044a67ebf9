// The virtual PC's long transfers: 3Fh and 40h for up to 4 GiB in one
// call, with the same results, errors and critical errors. They are the
// virtual PC's block transfer for the stream buffers, which it keeps far
// larger than one DOS call can fill.
#ifndef PLATFORM_DOSFS_LONG_TRANSFERS_H
#define PLATFORM_DOSFS_LONG_TRANSFERS_H

#include <stdint.h>

int16_t dosReadLong(uint16_t handle, void *buf, uint32_t count, uint32_t *done);
int16_t dosWriteLong(uint16_t handle, const void *buf, uint32_t count, uint32_t *done);

#endif
