// Files by handle: open, create, read, write, close and delete, over the
// files of the drive's medium in a bounded handle table. Handles 0-4
// belong to the standard devices, which the program does not use; files
// get 5-19.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "platform/dosfs/attributes.h"
#include "platform/dosfs/call.h"
#include "platform/dosfs/disc.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/files.h"
#include "platform/dosfs/long_transfers.h"
#include "platform/dosfs/medium.h"
#include "platform/dosfs/names.h"

namespace vpc::dosimpl {

namespace {

const int HANDLE_COUNT = 20;
const int FIRST_FILE_HANDLE = 5;

struct Handle {
    bool open = false;
    std::unique_ptr<MediumFile> file;
    int fd = -1; // the descriptor it is written through; -1: read only
    int drive = 0;
    DiscId disc; // the disc it was opened on
    bool canRead = false;
    bool canWrite = false;
    uint64_t position = 0; // the host file's offset: files only move forward
    // For a file opened for reading and not read yet: its size, since a
    // file created now is likely a copy of it. 0 once it has been read.
    uint64_t unreadSize = 0;
    // For a file written as a copy: the size it will likely reach, and how
    // far from its start disk space is reserved. The reserve stays at most
    // RESERVE_STEP beyond what has been written, and never past copySize.
    uint64_t copySize = 0;
    uint64_t reservedEnd = 0;
};

struct FilesState {
    Handle handles[HANDLE_COUNT];
    // The descriptor (plus one; 0 for none) of every handle with space
    // reserved beyond its end, for releaseReservedSpace, which a signal
    // handler may call at any moment.
    volatile sig_atomic_t reserving[HANDLE_COUNT] = {};
};
FilesState state;
// releaseReservedSpace is registered with atexit: the process's, kept
// across resets.
bool releaseAtExit = false;

Handle *lookupHandle(uint16_t h) {
    if (h < FIRST_FILE_HANDLE || h >= HANDLE_COUNT || !state.handles[h].open) return nullptr;
    return &state.handles[h];
}

int freeHandle() {
    for (int i = FIRST_FILE_HANDLE; i < HANDLE_COUNT; i++)
        if (!state.handles[i].open) return i;
    return -1;
}

// Reserving a file's disk space in large pieces before it is written saves
// the file system most of its work per block written (on ext4, about a
// fifth of a large copy's time). So a file written as a copy has space
// reserved ahead of the writes, beyond its end; its size, and what happens
// when the disk is full, are unchanged. This is only worth it for a file
// written in several pieces. The reserve runs at most one step ahead, so a
// program killed outright leaves no more than one step reserved.
const uint64_t RESERVE_FROM_BYTES = 256 * 1024;
const uint64_t RESERVE_STEP = 16u << 20;

// The size of the file that a copy created now is likely made from: one
// open for reading and not read yet (of several, the one with the highest
// handle). Taking the size clears it, so one source never has space
// reserved for two copies.
uint64_t takeLikelyCopySize() {
    for (int i = HANDLE_COUNT - 1; i >= FIRST_FILE_HANDLE; i--)
        if (state.handles[i].open && state.handles[i].unreadSize > 0) {
            uint64_t size = state.handles[i].unreadSize;
            state.handles[i].unreadSize = 0;
            return size;
        }
    return 0;
}

// Gives back the space reserved beyond the end of fd by truncating it to
// its own size. Async-signal-safe.
void cutToSize(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0) (void)ftruncate(fd, st.st_size);
}

// Reserves space for h's copy up to at most one step beyond end, the
// offset the writes will have reached. A reservation that fails is given
// back at once and no more is tried: the writes then meet a full disk
// where they would have met it anyway.
void reserveAhead(Handle *h, int slot, uint64_t end) {
    if (h->copySize < RESERVE_FROM_BYTES || h->reservedEnd >= h->copySize) return;
    if (end + RESERVE_STEP / 2 < h->reservedEnd) return; // far enough ahead still
    uint64_t to = std::min(h->copySize, end + RESERVE_STEP);
    if (to <= h->reservedEnd || to > uint64_t(INT64_MAX)) return;
    state.reserving[slot] = h->fd + 1;
    if (!releaseAtExit) {
        std::atexit(releaseReservedSpace);
        releaseAtExit = true;
    }
    off_t from = off_t(h->reservedEnd);
    if (fallocate(h->fd, FALLOC_FL_KEEP_SIZE, from, off_t(to) - from) == 0) {
        h->reservedEnd = to;
        return;
    }
    cutToSize(h->fd);
    h->copySize = 0;
}

// Gives back the space reserved beyond what was written.
void releaseReserve(Handle *h) {
    int slot = int(h - state.handles);
    if (h->fd < 0 || state.reserving[slot] == 0) return;
    cutToSize(h->fd);
    state.reserving[slot] = 0;
    h->copySize = 0;
}

void release(Handle *h) {
    releaseReserve(h);
    *h = Handle{}; // the file closed
}

// Gives handle slot to file, just opened on drive, and puts the handle in
// *handle. Returns 0.
int16_t giveHandle(int slot, std::unique_ptr<MediumFile> file, int drive, bool canRead,
                   bool canWrite, uint16_t *handle) {
    Handle &h = state.handles[slot];
    h.open = true;
    h.file = std::move(file);
    h.fd = h.file->descriptor();
    h.drive = drive;
    h.canRead = canRead;
    h.canWrite = canWrite;
    if (handle) *handle = uint16_t(slot);
    return 0;
}

// The entry a path names: the parsed path and the entry's DOS name.
struct Target {
    DosPath path;
    std::string name;
};

int16_t parseTarget(const char *path, Target *t, int16_t badName) {
    int16_t err = parsePath(path, &t->path);
    if (err) return err;
    if (t->path.trailingSeparator) return DOSERR_PATH_NOT_FOUND;
    t->name = canonicalName(t->path.last, false);
    return t->name.empty() ? badName : 0;
}

// The medium of t's drive and the directory t names an entry in, for a
// call that changes it (create, delete).
Outcome openTargetDirectory(const Target &t, Medium **m, MediumDir *dir) {
    Outcome o = currentMedium(t.path.drive, true, m);
    if (o.failed()) return o;
    return (*m)->openDirectory(t.path.dir, true, dir);
}

// Starts a read or a write: sets *done to 0 and, when the handle is open
// for that transfer, puts its drive in *drive and returns 0; otherwise it
// returns the error.
int16_t startTransfer(uint16_t handle, bool write, uint32_t *done, int *drive) {
    enterCall();
    if (done) *done = 0;
    Handle *h = lookupHandle(handle);
    if (!h) return DOSERR_INVALID_HANDLE;
    if (!(write ? h->canWrite : h->canRead)) return DOSERR_ACCESS_DENIED;
    *drive = h->drive;
    return 0;
}

// Writes buf from offset *moved up to count, calling write until every
// byte is written or the disk is full. A full disk is no error: DOS then
// reports the bytes written so far.
Outcome writeBytes(Handle *h, const uint8_t *buf, uint32_t count, uint32_t *moved) {
    while (*moved < count) {
        ssize_t n = write(h->fd, buf + *moved, count - *moved);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
        if (n < 0) return fromErrno(errno, true, DOSERR_ACCESS_DENIED);
        if (n == 0) break;
        *moved += uint32_t(n);
        h->position += uint64_t(n);
    }
    return success();
}

} // namespace

void filesReset() {
    for (Handle &h : state.handles)
        release(&h);
}

bool filesOnOtherDisc(int drive, const DiscId &disc) {
    for (const Handle &h : state.handles)
        if (h.open && h.drive == drive && !(h.disc == disc)) return true;
    return false;
}

} // namespace vpc::dosimpl

void vpc::releaseReservedSpace() {
    for (volatile sig_atomic_t &fd : dosimpl::state.reserving)
        if (fd > 0) dosimpl::cutToSize(fd - 1);
}

using namespace vpc;
using namespace vpc::dosimpl;

int16_t dosOpen(const char *path, uint8_t accessMode, uint16_t *handle) {
    enterCall();
    uint8_t access = accessMode & 0x07;
    if (access > 2) return DOSERR_INVALID_ACCESS;
    Target t;
    int16_t err = parseTarget(path, &t, DOSERR_FILE_NOT_FOUND);
    if (err) return err;
    int slot = freeHandle();
    if (slot < 0) return DOSERR_TOO_MANY_OPEN;
    bool write = access != 0;
    std::unique_ptr<MediumFile> file;
    uint64_t size = 0;
    DiscId disc;
    err = dosAttempts(FaultOp::Open, t.path.drive, [&] {
        // The disc first: a file may only be opened on the disc that the
        // drive's open files and unfinished searches began on.
        Medium *m = nullptr;
        Outcome o = startOnDisc(t.path.drive, false, &disc, &m);
        if (o.failed()) return o;
        if (!write && m->openQuickly(t.path.dir, t.name, &file, &size)) return success();
        MediumDir dir;
        o = m->openDirectory(t.path.dir, false, &dir);
        if (o.failed()) return o;
        DosEntry e;
        bool found = false;
        LookFor how; // hidden and system do not matter to an open
        how.hidden = false;
        o = m->lookup(dir, t.name, how, &e, &found);
        if (o.failed()) return o;
        if (!found) return failure(DOSERR_FILE_NOT_FOUND);
        if (e.directory) return failure(DOSERR_ACCESS_DENIED);
        if (write && !m->writable()) return criticalError(CRIT_WRITE_PROTECTED, true);
        if (write && (e.attributes & ATTR_READONLY)) return failure(DOSERR_ACCESS_DENIED);
        return m->open(dir, e, access, &file, &size);
    });
    if (err) return err;
    giveHandle(slot, std::move(file), t.path.drive, access != 1, access != 0, handle);
    state.handles[slot].disc = disc;
    if (access == 0) state.handles[slot].unreadSize = size;
    return 0;
}

int16_t dosCreate(const char *path, uint16_t attributes, uint16_t *handle) {
    enterCall();
    if (attributes & (ATTR_VOLUME | ATTR_DIRECTORY)) return DOSERR_ACCESS_DENIED;
    Target t;
    int16_t err = parseTarget(path, &t, DOSERR_PATH_NOT_FOUND);
    if (err) return err;
    int slot = freeHandle();
    if (slot < 0) return DOSERR_TOO_MANY_OPEN;
    std::unique_ptr<MediumFile> file;
    err = dosAttempts(FaultOp::Create, t.path.drive, [&] {
        Medium *m = nullptr;
        MediumDir dir;
        Outcome o = openTargetDirectory(t, &m, &dir);
        if (o.failed()) return o;
        if (!m->writable()) return criticalError(CRIT_WRITE_PROTECTED, true);
        DosEntry e;
        bool found = false;
        o = m->lookup(dir, t.name, LookFor{true, DOSERR_PATH_NOT_FOUND, true, true}, &e, &found);
        if (o.failed()) return o;
        // An existing file gives way to a new, empty one, unless it is
        // read-only, hidden, system or a directory.
        if (found && (e.attributes & (ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY)))
            return failure(DOSERR_ACCESS_DENIED);
        return m->create(dir, t.name, found ? &e : nullptr, attributes, &file);
    });
    if (err) return err;
    giveHandle(slot, std::move(file), t.path.drive, true, true, handle);
    state.handles[slot].copySize = takeLikelyCopySize();
    reserveAhead(&state.handles[slot], slot, 0);
    return 0;
}

int16_t dosRead(uint16_t handle, void *buf, uint16_t count, uint16_t *done) {
    uint32_t got = 0;
    int16_t err = dosReadLong(handle, buf, count, &got);
    if (done) *done = uint16_t(got);
    return err;
}

int16_t dosWrite(uint16_t handle, const void *buf, uint16_t count, uint16_t *done) {
    uint32_t put = 0;
    int16_t err = dosWriteLong(handle, buf, count, &put);
    if (done) *done = uint16_t(put);
    return err;
}

int16_t dosReadLong(uint16_t handle, void *buf, uint32_t count, uint32_t *done) {
    int drive = 0;
    int16_t err = startTransfer(handle, false, done, &drive);
    if (err) return err;
    uint32_t got = 0;
    err = dosAttempts(FaultOp::Read, drive, [&] {
        Handle *cur = lookupHandle(handle);
        if (!cur) return failure(DOSERR_INVALID_HANDLE);
        Outcome o = checkDisc(drive, cur->disc, false); // its disc is still in
        if (o.failed()) return o;
        cur->unreadSize = 0;
        o = cur->file->read(buf, count, &got);
        cur->position += got;
        return o;
    });
    if (done) *done = got;
    return err;
}

int16_t dosWriteLong(uint16_t handle, const void *buf, uint32_t count, uint32_t *done) {
    int drive = 0;
    int16_t err = startTransfer(handle, true, done, &drive);
    if (err) return err;
    uint32_t put = 0;
    err = dosAttempts(FaultOp::Write, drive, [&] {
        Handle *cur = lookupHandle(handle);
        if (!cur) return failure(DOSERR_INVALID_HANDLE);
        if (count == 0) {
            // A write of no bytes sets the file's end at the current position.
            if (ftruncate(cur->fd, off_t(cur->position)) != 0)
                return fromErrno(errno, true, DOSERR_ACCESS_DENIED);
            return success();
        }
        reserveAhead(cur, handle, cur->position + count - put);
        return writeBytes(cur, static_cast<const uint8_t *>(buf), count, &put);
    });
    if (done) *done = put;
    return err;
}

int16_t dosClose(uint16_t handle) {
    enterCall();
    Handle *h = lookupHandle(handle);
    if (!h) return DOSERR_INVALID_HANDLE;
    int drive = h->drive;
    int16_t err = dosAttempts(FaultOp::Close, drive, [&] { return success(); });
    // The handle is given back whatever the answer, so none leaks.
    h = lookupHandle(handle);
    if (h) {
        releaseReserve(h); // while the handle still holds its descriptor
        int closeErr = h->file->close();
        release(h);
        if (closeErr && !err) {
            Outcome o = fromErrno(closeErr, true, DOSERR_ACCESS_DENIED);
            err = o.critical ? DOSERR_FAIL_ON_INT24 : o.error;
        }
    }
    return err;
}

int16_t dosDelete(const char *path) {
    enterCall();
    Target t;
    int16_t err = parseTarget(path, &t, DOSERR_FILE_NOT_FOUND);
    if (err) return err;
    return dosAttempts(FaultOp::Delete, t.path.drive, [&] {
        Medium *m = nullptr;
        MediumDir dir;
        Outcome o = openTargetDirectory(t, &m, &dir);
        if (o.failed()) return o;
        DosEntry e;
        bool found = false;
        o = m->lookup(dir, t.name, LookFor{true, DOSERR_FILE_NOT_FOUND, true, false}, &e, &found);
        if (o.failed()) return o;
        if (!found) return failure(DOSERR_FILE_NOT_FOUND);
        if (e.directory) return failure(DOSERR_ACCESS_DENIED);
        if (!m->writable()) return criticalError(CRIT_WRITE_PROTECTED, true);
        if (e.attributes & ATTR_READONLY) return failure(DOSERR_ACCESS_DENIED);
        return m->remove(dir, e);
    });
}
