// copyFile: read a chunk, write it at once, until the source ends.
#include "installer/copy.h"

#include "platform/api/runtime.h"

int32_t copyFile(const char *targetPath, const char *sourcePath) {
    uint32_t total = 0;
    Stream *source = streamOpen(sourcePath, "rb");
    if (source == nullptr) return COPY_FAILED;
    Stream *target = streamOpen(targetPath, "wb");
    if (target == nullptr) {
        streamClose(source);
        return COPY_FAILED;
    }
    uint8_t *buffer = static_cast<uint8_t *>(heapAlloc(COPY_CHUNK_BYTES));
    if (buffer == nullptr) {
        streamClose(source);
        streamClose(target);
        removeFile(targetPath); // just created, still empty
        return COPY_FAILED;
    }

    // A short read ends the file only when it is no read error: a failed
    // read must not pass for the end of the source, or a truncated copy
    // would count as a success.
    bool failed = false;
    for (;;) {
        size_t n = streamRead(buffer, 1, COPY_CHUNK_BYTES, source);
        if (n < COPY_CHUNK_BYTES && streamError(source) != 0) {
            failed = true;
            break;
        }
        total += uint32_t(n);
        if (streamWrite(buffer, 1, n, target) != n) { // a full disk
            failed = true;
            break;
        }
        if (streamEof(source) != 0) break;
    }

    heapFree(buffer);
    streamClose(source);
    // Closing flushes what the stream still holds; a failure there loses
    // the end of the file.
    if (streamClose(target) != 0) failed = true;
    if (failed) return COPY_FAILED;
    // A file of FFFFFFFFh bytes, the largest FAT holds, would count as the
    // failure mark: it is counted one short, every other size exactly.
    if (total == uint32_t(COPY_FAILED)) total--;
    return int32_t(total);
}
