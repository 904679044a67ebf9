// Buffered byte-mode streams over the DOS handle calls. A stream either
// reads ("rb") or writes ("wb"); bytes pass through its record's buffer,
// and large transfers go straight between the caller and DOS, each buffer's
// worth by the platform's block transfer.
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/api/transfer.h"
#include "platform/runtime/stream_table.h"

namespace {

const uint32_t BUFFER_BYTES = KELD_STREAM_BUFFER;

bool isOpen(const Stream *s) {
    for (int16_t i = 0; i < KELD_STREAM_COUNT; i++)
        if (s == &streamTable[i]) return s->inUse != 0;
    return false;
}

size_t totalBytes(size_t size, size_t count) {
    if (size == 0 || count == 0) return 0;
    if (count > size_t(-1) / size) count = size_t(-1) / size;
    return size * count;
}

uint32_t chunk(size_t n) {
    return n > BUFFER_BYTES ? BUFFER_BYTES : uint32_t(n);
}

// Writes out what the buffer holds; false (and the error state) when DOS
// failed or took fewer bytes than given, as on a full disk.
bool flush(Stream *s) {
    if (s->len == 0) return true;
    uint32_t done = 0;
    int16_t err = blockWrite(s->handle, s->buffer, s->len, &done);
    bool ok = err == 0 && done == s->len;
    s->len = 0;
    if (!ok) s->error = 1;
    return ok;
}

} // namespace

Stream *streamOpen(const char *path, const char *mode) {
    if (!path || !mode) return 0;
    bool writing;
    if (strCompare(mode, "rb") == 0)
        writing = false;
    else if (strCompare(mode, "wb") == 0)
        writing = true;
    else
        return 0;
    Stream *s = 0;
    for (int16_t i = 0; i < KELD_STREAM_COUNT && !s; i++)
        if (!streamTable[i].inUse) s = &streamTable[i];
    if (!s) return 0;
    uint16_t handle = 0;
    int16_t err = writing ? dosCreate(path, 0, &handle) : dosOpen(path, 0, &handle);
    if (err != 0) return 0;
    s->inUse = 1;
    s->writing = writing;
    s->eof = 0;
    s->error = 0;
    s->ended = 0;
    s->handle = handle;
    s->pos = 0;
    s->len = 0;
    return s;
}

size_t streamRead(void *buf, size_t size, size_t count, Stream *s) {
    if (!isOpen(s)) return 0;
    if (s->writing) {
        s->error = 1;
        return 0;
    }
    size_t want = totalBytes(size, count);
    size_t got = 0;
    uint8_t *dst = static_cast<uint8_t *>(buf);
    while (got < want) {
        if (s->pos == s->len) {
            // DOS reads fewer bytes than asked only at the end of a file,
            // so a stream that has met it does not ask again.
            if (s->ended) break;
            size_t left = want - got;
            uint32_t done = 0;
            if (left >= BUFFER_BYTES) {
                // A large read goes straight into the caller's buffer.
                if (blockRead(s->handle, dst + got, chunk(left), &done) != 0) {
                    s->error = 1;
                    break;
                }
                got += done;
                if (done < chunk(left)) s->ended = 1;
                continue;
            }
            s->pos = 0;
            s->len = 0;
            if (blockRead(s->handle, s->buffer, BUFFER_BYTES, &done) != 0) {
                s->error = 1;
                break;
            }
            if (done < BUFFER_BYTES) s->ended = 1;
            if (done == 0) break;
            s->len = done;
        }
        size_t n = s->len - s->pos;
        if (n > want - got) n = want - got;
        memCopy(dst + got, s->buffer + s->pos, n);
        s->pos += uint32_t(n);
        got += n;
    }
    if (got < want) s->eof = 1;
    return size == 0 ? 0 : got / size;
}

size_t streamWrite(const void *buf, size_t size, size_t count, Stream *s) {
    if (!isOpen(s)) return 0;
    if (!s->writing) {
        s->error = 1;
        return 0;
    }
    if (s->error) return 0;
    size_t want = totalBytes(size, count);
    size_t put = 0;
    const uint8_t *src = static_cast<const uint8_t *>(buf);
    while (put < want) {
        size_t left = want - put;
        if (s->len == 0 && left >= BUFFER_BYTES) {
            // A large write goes straight from the caller's buffer.
            uint32_t n = chunk(left);
            uint32_t done = 0;
            if (blockWrite(s->handle, src + put, n, &done) != 0 || done != n) {
                s->error = 1;
                return 0;
            }
            put += n;
            continue;
        }
        size_t n = BUFFER_BYTES - s->len;
        if (n > left) n = left;
        memCopy(s->buffer + s->len, src + put, n);
        s->len += uint32_t(n);
        put += n;
        if (s->len == BUFFER_BYTES && !flush(s)) return 0;
    }
    return size == 0 ? 0 : put / size;
}

int16_t streamEof(Stream *s) {
    return isOpen(s) ? s->eof : 1;
}

int16_t streamError(Stream *s) {
    return isOpen(s) ? s->error : 1;
}

int16_t streamClose(Stream *s) {
    if (!isOpen(s)) return -1;
    bool ok = true;
    if (s->writing && (!flush(s) || s->error)) ok = false;
    if (dosClose(s->handle) != 0) ok = false;
    s->inUse = 0;
    s->len = 0;
    s->pos = 0;
    return ok ? 0 : -1;
}

int16_t removeFile(const char *path) {
    if (!path) return -1;
    return dosDelete(path) == 0 ? 0 : -1;
}
