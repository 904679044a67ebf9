// The copy of one file, byte for byte, in 10240-byte chunks through one
// heap buffer.
#ifndef INSTALLER_COPY_H
#define INSTALLER_COPY_H

#include <stdint.h>

const uint16_t COPY_CHUNK_BYTES = 10240;
// The failure mark of copyFile; never a byte count.
const int32_t COPY_FAILED = -1;

// Copies sourcePath to targetPath (created, or emptied when it exists).
// Returns the number of bytes copied (a complete copy of FFFFFFFFh bytes,
// which would read as the failure mark, counts FFFFFFFEh), or -1 when the source cannot be
// opened, the target cannot be created, the buffer cannot be allocated
// (the empty target is then deleted), a read fails, a write stores fewer
// bytes than asked, or the target cannot be closed (its last bytes may not
// have reached the disk). After a failed read, write or close the partial
// target stays.
int32_t copyFile(const char *targetPath, const char *sourcePath);

#endif
