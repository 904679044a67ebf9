// Write-behind for file handles. A program writes in DOS-sized pieces of
// less than 64 KiB, at whatever offsets its buffers give; the host
// kernel's page-cache write path costs far less per byte when it gets
// large writes at block-aligned offsets (on ext4, 256 KiB aligned writes
// take about half the kernel time of 65024-byte ones at running offsets).
// So the bytes written to a handle are gathered here, and go to the host
// file one aligned block at a time. What is left goes at the close, at a
// read or truncation through the handle, and before any call that could
// look at the file (open, create, delete, find first).
//
// A full disk must still show as a short write at the call that met it,
// so bytes are gathered only while the file system is writable and has
// room for several blocks; otherwise each write goes straight through. If
// the room runs out anyway before a block is written (another process
// took it), what fits is written and the handle is marked: its next
// write stores nothing and its close fails, so the program learns of it
// before it is done with the file. A disk error met writing a block is
// raised through 24h at the call that wrote it, and Retry writes again.
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/dos_state.h"

namespace vpc::dosimpl {

namespace {

const size_t BLOCK = 256 * 1024;
const uint64_t ROOM_NEEDED = 4 * BLOCK;
// A block's bytes sit SKEW bytes further into their page than in the
// file. The kernel copies with the string instructions, which slow down
// badly on some processors when the destination lies a few bytes after
// the source modulo the page size; a small negative distance is fast.
const size_t SKEW = 64;
const size_t PAGE = 4096;

struct Gather {
    uint64_t start = 0; // file offset of the first gathered byte
    size_t len = 0;     // bytes gathered
    size_t base = 0;    // where in the buffer the first byte sits
    bool lost = false;  // the disk ran full under gathered bytes
};

Gather gathers[HANDLE_SLOTS];
// Only the pages a handle has used take memory.
alignas(PAGE) uint8_t buffers[HANDLE_SLOTS][BLOCK + 2 * PAGE];

bool diskFull(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

// The file system takes gathered bytes: writable, with room to spare.
bool roomToGather(int fd) {
    struct statvfs sv;
    if (fstatvfs(fd, &sv) != 0 || (sv.f_flag & ST_RDONLY)) return false;
    return uint64_t(sv.f_bavail) * sv.f_frsize >= ROOM_NEEDED;
}

// Writes n bytes at data straight to fd; the count written, which is short
// when the disk is full. A disk error gives its outcome in *o.
size_t writeThrough(int fd, const uint8_t *data, size_t n, Outcome *o) {
    size_t put = 0;
    while (put < n) {
        ssize_t k = write(fd, data + put, n - put);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && diskFull(errno)) break;
        if (k < 0) {
            *o = fromErrno(errno, true, DOSERR_ACCESS_DENIED);
            break;
        }
        if (k == 0) break;
        put += size_t(k);
    }
    return put;
}

// Writes out the gathered bytes.
Outcome writeGathered(Gather *g, int slot, int fd) {
    Outcome o;
    size_t put = writeThrough(fd, buffers[slot] + g->base, g->len, &o);
    g->start += put;
    g->base += put;
    g->len -= put;
    // After a disk error nothing is dropped: Retry writes the rest again.
    if (o.critical || o.error) return o;
    if (g->len > 0) {
        g->lost = true; // the disk is full: the rest cannot be stored
        g->len = 0;
    }
    return success();
}

} // namespace

Outcome writeToFile(int slot, int fd, const uint8_t *data, size_t n, size_t *taken) {
    Gather *g = &gathers[slot];
    *taken = 0;
    if (g->lost) return success(); // the disk ran full: nothing more is stored
    while (*taken < n) {
        if (g->len == 0) {
            // A new block: where the file stands, and whether there is room.
            off_t at = lseek(fd, 0, SEEK_CUR);
            if (at < 0 || !roomToGather(fd)) {
                Outcome o;
                *taken += writeThrough(fd, data + *taken, n - *taken, &o);
                return o;
            }
            g->start = uint64_t(at);
            g->base = SKEW + size_t(g->start % PAGE);
        }
        uint64_t blockEnd = (g->start / BLOCK + 1) * BLOCK;
        size_t room = size_t(blockEnd - g->start) - g->len;
        size_t step = n - *taken < room ? n - *taken : room;
        std::memcpy(buffers[slot] + g->base + g->len, data + *taken, step);
        g->len += step;
        *taken += step;
        if (step == room) {
            Outcome o = writeGathered(g, slot, fd);
            if (o.critical || o.error || g->lost) return o;
        }
    }
    return success();
}

Outcome writeOutGathered(int slot, int fd) {
    Gather *g = &gathers[slot];
    if (g->len == 0) return success();
    return writeGathered(g, slot, fd);
}

bool hasGathered(int slot) {
    return gathers[slot].len > 0;
}

bool gatherLost(int slot) {
    return gathers[slot].lost;
}

void forgetGathered(int slot) {
    gathers[slot] = Gather{};
}

} // namespace vpc::dosimpl
