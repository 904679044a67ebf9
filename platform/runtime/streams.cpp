// Buffered byte-mode streams over the DOS handle calls. A stream either
// reads ("rb") or writes ("wb"); small transfers pass through its record's
// buffer, and a transfer at least as large as the buffer goes straight
// between the caller and DOS in one block transfer, after the buffered
// bytes: so a copy makes no more DOS calls than its chunks. A stream's
// first transfer of a sector or more goes straight to DOS as well, so that
// a file that fits one read or one write never passes through the buffer.
// After that first transfer, where the buffer's size is a power of two,
// the buffer's transfers end at multiples of it in the file.
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/api/transfer.h"
#include "platform/runtime/stream_table.h"

namespace {

// The least of the most one direct transfer moves (see directPiece).
const uint32_t DIRECT_MIN_MAX = 0x100000;

// The least first transfer of a stream that goes straight to DOS: a
// sector. Smaller ones fill the buffer, as a reader of a few bytes at a
// time wants.
const size_t DIRECT_FIRST_MIN = 512;

int16_t slotOf(const Stream *s) {
    for (int16_t i = 0; i < KELD_STREAM_COUNT; i++)
        if (s == &streamTable[i]) return i;
    return -1;
}

bool isOpen(const Stream *s) {
    return slotOf(s) >= 0 && s->inUse != 0;
}

size_t totalBytes(size_t size, size_t count) {
    if (size == 0 || count == 0) return 0;
    if (count > size_t(-1) / size) count = size_t(-1) / size;
    return size * count;
}

// The bytes of the next direct transfer of n: at most four buffers' worth,
// or 1 MiB where that is more. The program's chunks are far smaller; a
// larger count, beyond what any caller's memory holds, goes in several.
uint32_t directPiece(const Stream *s, size_t n) {
    uint32_t most = s->size * 4 > DIRECT_MIN_MAX ? s->size * 4 : DIRECT_MIN_MAX;
    return n > most ? most : uint32_t(n);
}

// The most bytes the buffer takes in one DOS transfer from the file's
// position now. Where the buffer's size is a power of two of at least a
// page (the host's), each transfer after a stream's first ends at a
// multiple of it, so that the host's page cache reads and writes whole
// pages: a buffer that began mid-page after a first chunk of 10240 bytes
// made every transfer touch one page more and the file system handle
// partial pages (a quarter more system time for a large copy). Elsewhere
// (a DOS build's FE00h) it takes the whole buffer.
uint32_t bufferRoom(const Stream *s) {
    bool aligns = s->size >= 4096 && (s->size & (s->size - 1)) == 0;
    return aligns ? s->size - (s->at & (s->size - 1)) : s->size;
}

// Writes out what the buffer holds; false (and the error state) when DOS
// failed or took fewer bytes than given, as on a full disk.
bool flush(Stream *s) {
    if (s->len == 0) return true;
    uint32_t done = 0;
    int16_t err = streamBufferDrain(s->handle, slotOf(s), s->len, &done);
    s->at += done;
    bool ok = err == 0 && done == s->len;
    s->len = 0;
    if (!ok) s->error = 1;
    return ok;
}

// Hands out what the buffer still holds, up to n bytes; the bytes given.
size_t takeBuffered(Stream *s, uint8_t *dst, size_t n) {
    size_t held = s->len - s->pos;
    if (n > held) n = held;
    if (n == 0) return 0;
    streamBufferGet(slotOf(s), s->pos, dst, uint32_t(n));
    s->pos += uint32_t(n);
    return n;
}

// Reads n bytes straight into dst; the bytes read. DOS reads fewer bytes
// than asked only at the end of a file, so a stream that has met it does
// not ask again.
size_t readDirect(Stream *s, uint8_t *dst, size_t n) {
    size_t got = 0;
    while (got < n && !s->ended) {
        uint32_t ask = directPiece(s, n - got);
        uint32_t done = 0;
        if (blockRead(s->handle, dst + got, ask, &done) != 0) {
            s->error = 1;
            break;
        }
        got += done;
        s->at += done;
        if (done < ask) s->ended = 1;
    }
    return got;
}

// Whether a transfer of n bytes goes straight to DOS: one at least as large
// as the buffer, or the stream's first of at least a sector.
bool goesDirect(Stream *s, size_t n) {
    bool first = s->used == 0;
    if (n != 0) s->used = 1;
    return n != 0 && (n >= s->size || (first && n >= DIRECT_FIRST_MIN));
}

// Refills the buffer from the file; false at the end of the file or on an
// error.
bool refill(Stream *s) {
    if (s->ended) return false;
    uint32_t done = 0;
    s->pos = 0;
    s->len = 0;
    uint32_t ask = bufferRoom(s);
    if (streamBufferFill(s->handle, slotOf(s), ask, &done) != 0) {
        s->error = 1;
        return false;
    }
    s->at += done;
    if (done < ask) s->ended = 1;
    s->len = done;
    return done != 0;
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
    int16_t slot = -1;
    for (int16_t i = 0; i < KELD_STREAM_COUNT && slot < 0; i++)
        if (!streamTable[i].inUse) slot = i;
    if (slot < 0) return 0;
    uint16_t handle = 0;
    int16_t err = writing ? dosCreate(path, 0, &handle) : dosOpen(path, 0, &handle);
    if (err != 0) return 0;
    Stream *s = &streamTable[slot];
    s->inUse = 1;
    s->writing = writing;
    s->eof = 0;
    s->error = 0;
    s->ended = 0;
    s->used = 0;
    s->at = 0;
    s->handle = handle;
    s->size = streamBufferBytes(slot);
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
    uint8_t *dst = static_cast<uint8_t *>(buf);
    size_t got = takeBuffered(s, dst, want);
    if (got < want && goesDirect(s, want)) {
        // A large or first read: the rest in one call, straight into the
        // caller's memory.
        got += readDirect(s, dst + got, want - got);
    } else {
        while (got < want && refill(s))
            got += takeBuffered(s, dst + got, want - got);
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
    const uint8_t *src = static_cast<const uint8_t *>(buf);
    if (goesDirect(s, want)) {
        // A large or first write: what the buffer holds first, then the
        // whole of it in one call, straight from the caller's memory.
        if (!flush(s)) return 0;
        for (size_t put = 0; put < want;) {
            uint32_t n = directPiece(s, want - put);
            uint32_t done = 0;
            if (blockWrite(s->handle, src + put, n, &done) != 0 || done != n) {
                s->error = 1;
                return 0;
            }
            s->at += n;
            put += n;
        }
        return size == 0 ? 0 : want / size;
    }
    for (size_t put = 0; put < want;) {
        uint32_t room = bufferRoom(s); // the buffer starts at the file's position
        size_t n = room - s->len;
        if (n > want - put) n = want - put;
        streamBufferPut(slotOf(s), s->len, src + put, uint32_t(n));
        s->len += uint32_t(n);
        put += n;
        if (s->len == room && !flush(s)) return 0;
    }
    return size == 0 ? 0 : want / size;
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
