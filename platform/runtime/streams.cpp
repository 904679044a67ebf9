// Buffered byte-mode streams over the DOS handle calls. A stream either
// reads ("rb") or writes ("wb"). Small transfers pass through the stream's
// buffer. A transfer at least as large as the buffer first deals with the
// bytes already buffered, then goes straight between the caller's memory
// and DOS in one block transfer, so a copy makes no more DOS calls than it
// has chunks. A stream's first transfer of a sector or more also goes
// straight to DOS, so a file that fits in one read or one write never
// passes through the buffer. After that first transfer, where the buffer's
// size is a power of two, the buffer's transfers end at multiples of that
// size in the file.
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/api/transfer.h"
#include "platform/runtime/stream_table.h"

namespace {

// A direct transfer goes to DOS in pieces of at most four buffers' worth,
// but a piece may always be at least this large: 1 MiB (see directPiece).
const uint32_t DIRECT_PIECE_FLOOR = 0x100000;

// The smallest first transfer of a stream that goes straight to DOS: one
// sector. A smaller first transfer fills the buffer instead, which suits a
// reader that takes a few bytes at a time.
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

// How many of n bytes the next piece of a direct transfer moves: at most
// four buffers' worth, or 1 MiB where that is more. The program's chunks
// are far smaller and go in one piece; only a larger count, beyond what
// any caller's memory holds, goes in several.
uint32_t directPiece(const Stream *s, size_t n) {
    uint32_t most = s->size * 4 > DIRECT_PIECE_FLOOR ? s->size * 4 : DIRECT_PIECE_FLOOR;
    return n > most ? most : uint32_t(n);
}

// The most bytes the buffer takes in one DOS transfer from the file's
// current position. Where the buffer's size is a power of two and at
// least a page (as on the host), every transfer after the stream's first
// ends at a multiple of that size, so the host's page cache reads and
// writes whole pages. Without this, a first chunk of 10240 bytes left
// every later transfer starting mid-page: each touched one page more and
// the file system handled partial pages, costing a quarter more system
// time on a large copy. Other sizes (the DOS build's FE00h) take the
// whole buffer.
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

// Reads n bytes straight into dst and returns how many were read. DOS
// reads fewer bytes than asked only at the end of a file, so once that has
// happened the stream does not ask again.
size_t readDirect(Stream *s, uint8_t *dst, size_t n) {
    size_t got = 0;
    while (got < n && !s->dosAtEnd) {
        uint32_t ask = directPiece(s, n - got);
        uint32_t done = 0;
        if (blockRead(s->handle, dst + got, ask, &done) != 0) {
            s->error = 1;
            break;
        }
        got += done;
        s->at += done;
        if (done < ask) s->dosAtEnd = 1;
    }
    return got;
}

// Whether a transfer of n bytes goes straight to DOS: it does when it is
// at least as large as the buffer, or when it is the stream's first and at
// least a sector.
bool goesDirect(const Stream *s, size_t n) {
    return n != 0 && (n >= s->size || (!s->firstDone && n >= DIRECT_FIRST_MIN));
}

// Records that a transfer of n bytes was asked for, so that no later one
// counts as the stream's first. An empty transfer does not count.
void markTransfer(Stream *s, size_t n) {
    if (n != 0) s->firstDone = 1;
}

// Refills the buffer from the file; false at the end of the file or on an
// error.
bool refill(Stream *s) {
    if (s->dosAtEnd) return false;
    uint32_t done = 0;
    s->pos = 0;
    s->len = 0;
    uint32_t ask = bufferRoom(s);
    if (streamBufferFill(s->handle, slotOf(s), ask, &done) != 0) {
        s->error = 1;
        return false;
    }
    s->at += done;
    if (done < ask) s->dosAtEnd = 1;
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
    s->shortRead = 0;
    s->error = 0;
    s->dosAtEnd = 0;
    s->firstDone = 0;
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
    if (got < want) {
        bool direct = goesDirect(s, want);
        markTransfer(s, want);
        if (direct) {
            // A large or first read: the rest in one call, straight into
            // the caller's memory.
            got += readDirect(s, dst + got, want - got);
        } else {
            while (got < want && refill(s))
                got += takeBuffered(s, dst + got, want - got);
        }
    }
    if (got < want) s->shortRead = 1;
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
    bool direct = goesDirect(s, want);
    markTransfer(s, want);
    if (direct) {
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
        uint32_t room = bufferRoom(s); // from s->at, where the buffer's first byte goes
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
    return isOpen(s) ? s->shortRead : 1;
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
