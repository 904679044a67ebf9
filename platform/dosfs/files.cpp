// Files by handle: open, create, read, write, close and delete, over host
// file descriptors in a bounded handle table. Handles 0-4 belong to the
// standard devices, which the program does not use; files get 5-19.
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
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/files.h"
#include "platform/dosfs/hostfs.h"
#include "platform/dosfs/imagefs.h"
#include "platform/dosfs/names.h"
#include "platform/host/long_transfers.h"
#include "platform/iso/host_file.h"

namespace vpc::dosimpl {

namespace {

const int HANDLE_COUNT = 20;
const int FIRST_FILE_HANDLE = 5;

struct Handle {
    bool open = false;
    int fd = -1;         // a file of a directory drive
    ImageFile imageFile; // a file of an image drive, when fd is -1
    int drive = 0;
    DiscId disc; // a CD-ROM's file: the disc it was opened on
    bool canRead = false;
    bool canWrite = false;
    uint64_t position = 0; // the host file's offset: files only move forward
    // Opened for reading and not read yet: its size, the likely size of a
    // copy of it created now; 0 once read.
    uint64_t unreadSize = 0;
    // A copy's disk space reserved from the start up to reservedEnd, at
    // most RESERVE_STEP beyond what is written, up to copySize.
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
// the file system most of its work per block written (on ext4 about a
// fifth of a large copy's time), so a file written as a copy has space
// reserved ahead of what is written, beyond its end: the file's size and
// what a full disk does are unchanged. Only worth it for a file written in
// several pieces. The reserve runs at most one step ahead, so a program
// killed outright leaves no more than that on the disk.
const uint64_t RESERVE_FROM_BYTES = 256 * 1024;
const uint64_t RESERVE_STEP = 16u << 20;

// The size of the file a copy made now is likely of: one open for reading
// and not read yet (of several, the one with the highest handle). It
// stands for one copy only, so that one source never has space reserved
// twice.
uint64_t takeLikelyCopySize() {
    for (int i = HANDLE_COUNT - 1; i >= FIRST_FILE_HANDLE; i--)
        if (state.handles[i].open && state.handles[i].unreadSize > 0) {
            uint64_t size = state.handles[i].unreadSize;
            state.handles[i].unreadSize = 0;
            return size;
        }
    return 0;
}

// Gives back the space reserved beyond the end of fd: what a cut to its
// own size does. Async-signal-safe.
void cutToSize(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0) (void)ftruncate(fd, st.st_size);
}

// Reserves the space of h's copy up to at most one step beyond end (what
// will have been written). A reservation that fails is given back at
// once, and no more is tried: the writes then meet a full disk where they
// would have met it anyway.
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
    if (h->fd >= 0) close(h->fd);
    *h = Handle{};
}

// Gives slot to a file just opened on drive: file, or for an image's file
// none and imageFile. 0, with the handle in *handle.
int16_t giveHandle(int slot, Fd *file, ImageFile imageFile, int drive, bool canRead, bool canWrite,
                   uint16_t *handle) {
    Handle &h = state.handles[slot];
    h.open = true;
    h.fd = file->release();
    h.imageFile = std::move(imageFile);
    h.drive = drive;
    h.canRead = canRead;
    h.canWrite = canWrite;
    if (handle) *handle = uint16_t(slot);
    return 0;
}

// The entry a path names: its parent directory opened and its DOS name.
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

// The start of a read or a write: nothing done yet, and the handle's drive
// when the handle is open for that; otherwise the error.
int16_t startTransfer(uint16_t handle, bool write, uint32_t *done, int *drive) {
    enterCall();
    if (done) *done = 0;
    Handle *h = lookupHandle(handle);
    if (!h) return DOSERR_INVALID_HANDLE;
    if (!(write ? h->canWrite : h->canRead)) return DOSERR_ACCESS_DENIED;
    *drive = h->drive;
    return 0;
}

// Writes the bytes from *moved up to count with one write call at a time:
// until all are written or the disk is full, when DOS reports the bytes
// written.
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

// Reads count bytes into buf, as many read calls as it takes: a host read
// may come up short anywhere, and only a read of nothing is the end. A
// network or user-space file system may answer a few KiB at a time, a
// procfs file a page at a time, and the size a file shows (0 for procfs,
// whatever a user-space file system was last told) says nothing of where
// it ends. That last read of nothing costs a file one call, less than the
// fstatfs that would tell a file system whose sizes are true.
Outcome readBytes(Handle *h, uint8_t *buf, uint32_t count, uint32_t *moved) {
    while (*moved < count) {
        ssize_t n = read(h->fd, buf + *moved, count - *moved);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fromErrno(errno, false, DOSERR_ACCESS_DENIED);
        if (n == 0) break;
        *moved += uint32_t(n);
        h->position += uint64_t(n);
    }
    return success();
}

bool writeProtected(int drive) {
    return driveTable.drives[drive].kind == DriveKind::CdRom;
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
    Fd file;
    ImageFile imageFile;
    uint64_t size = 0;
    bool cdRom = driveTable.drives[t.path.drive].kind == DriveKind::CdRom;
    DiscId disc;
    err = dosAttempts(FaultOp::Open, t.path.drive, [&] {
        // The disc first: a file is opened on the disc of those open and
        // the searches unfinished on the drive.
        if (cdRom) {
            Outcome o = startOnDisc(t.path.drive, false, &disc);
            if (o.failed()) return o;
        }
        if (isImageDrive(t.path.drive)) {
            HostEntry e;
            Outcome o = lookupImageEntry(t.path.drive, t.path.dir, t.name, false, &e, &imageFile);
            if (o.failed()) return o;
            if (e.directory) return failure(DOSERR_ACCESS_DENIED);
            // No file of an image is larger than the image: a record may
            // claim any size.
            size = std::min<uint64_t>(e.sizeBytes, uint64_t(imageFile.image->hostState().st_size));
            return write ? criticalError(CRIT_WRITE_PROTECTED, true) : success();
        }
        Fd root;
        Outcome o = openRoot(t.path.drive, false, &root);
        if (o.failed()) return o;
        if (!write) {
            // The upper-case spelling of each name sorts before every
            // other: where all are there, a regular file opens in one call.
            Fd f(openBeneath(root.get(), t.path.dir, &t.name, O_RDONLY | O_NONBLOCK));
            struct stat st;
            if (f.valid() && fstat(f.get(), &st) == 0 && S_ISREG(st.st_mode)) {
                size = uint64_t(st.st_size);
                file = std::move(f);
                return success();
            }
        }
        Fd dir;
        o = openDirectoryFrom(t.path.drive, root.get(), t.path.dir, false, &dir);
        if (o.failed()) return o;
        HostEntry e; // hidden and system do not matter to an open
        int found = lookupEntry(dir.get(), t.name, &e, false);
        if (found) return fromErrno(found, false, DOSERR_FILE_NOT_FOUND);
        if (e.directory) return failure(DOSERR_ACCESS_DENIED);
        if (write && writeProtected(t.path.drive)) return criticalError(CRIT_WRITE_PROTECTED, true);
        if (write && (e.attributes & ATTR_READONLY)) return failure(DOSERR_ACCESS_DENIED);
        int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
        // Without waiting for a FIFO or a device, but for a lease.
        Fd f(iso::openWithoutHanging(dir.get(), e.host.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
        if (!f.valid()) return fromErrno(errno, write, DOSERR_FILE_NOT_FOUND);
        struct stat st;
        if (fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failure(DOSERR_ACCESS_DENIED);
        size = uint64_t(st.st_size);
        file = std::move(f);
        return success();
    });
    if (err) return err;
    giveHandle(slot, &file, std::move(imageFile), t.path.drive, access != 1, access != 0, handle);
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
    Fd file;
    err = dosAttempts(FaultOp::Create, t.path.drive, [&] {
        if (isImageDrive(t.path.drive)) {
            std::vector<HostEntry> entries;
            Outcome o = listImageDirectory(t.path.drive, t.path.dir, true, &entries);
            return o.failed() ? o : criticalError(CRIT_WRITE_PROTECTED, true);
        }
        Fd dir;
        Outcome o = openDirectory(t.path.drive, t.path.dir, true, &dir);
        if (o.critical || o.error) return o;
        if (writeProtected(t.path.drive)) return criticalError(CRIT_WRITE_PROTECTED, true);
        HostEntry e;
        int found = lookupEntry(dir.get(), t.name, &e, true, true);
        if (found && found != ENOENT) return fromErrno(found, true, DOSERR_PATH_NOT_FOUND);
        if (found == 0) {
            // An existing file gives way to a new, empty one, unless it is
            // read-only, hidden, system or a directory. Its name is removed
            // first, so that another name of the same host file (a hard
            // link) keeps what it holds.
            if (e.attributes & (ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY))
                return failure(DOSERR_ACCESS_DENIED);
            // A descriptor for the new file is taken before the name goes
            // (spare, closed at the end of this block, just before the
            // open below): out of descriptors, the old file stays.
            Fd spare(dup(dir.get()));
            if (!spare.valid()) return fromErrno(errno, true, DOSERR_PATH_NOT_FOUND);
            if (unlinkat(dir.get(), e.host.c_str(), 0) != 0)
                return fromErrno(errno, true, DOSERR_PATH_NOT_FOUND);
        }
        const std::string &host = found == 0 ? e.host : t.name; // its spelling kept
        Fd f(openat(dir.get(), host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666));
        if (!f.valid()) return fromErrno(errno, true, DOSERR_PATH_NOT_FOUND);
        struct stat st; // the mode of a file made read-only
        if ((attributes & ATTR_READONLY) && fstat(f.get(), &st) != 0)
            return fromErrno(errno, true, DOSERR_ACCESS_DENIED);
        setFileAttributes(f.get(), uint8_t(attributes));
        if (attributes & ATTR_READONLY) fchmod(f.get(), st.st_mode & 0555);
        file = std::move(f);
        return success();
    });
    if (err) return err;
    giveHandle(slot, &file, ImageFile{}, t.path.drive, true, true, handle);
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
        if (driveTable.drives[drive].kind == DriveKind::CdRom) {
            Outcome o = checkDisc(drive, cur->disc, false); // its disc is still in
            if (o.failed()) return o;
        }
        cur->unreadSize = 0;
        if (cur->fd < 0) return readImageFile(&cur->imageFile, buf, count, &got);
        return readBytes(cur, static_cast<uint8_t *>(buf), count, &got);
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
        int fd = h->fd;
        h->fd = -1;
        release(h);
        if (fd >= 0 && close(fd) != 0 && !err) {
            Outcome o = fromErrno(errno, true, DOSERR_ACCESS_DENIED);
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
        if (isImageDrive(t.path.drive)) {
            HostEntry e;
            Outcome o = lookupImageEntry(t.path.drive, t.path.dir, t.name, true, &e, nullptr);
            if (o.failed()) return o;
            return e.directory ? failure(DOSERR_ACCESS_DENIED)
                               : criticalError(CRIT_WRITE_PROTECTED, true);
        }
        Fd dir;
        Outcome o = openDirectory(t.path.drive, t.path.dir, true, &dir);
        if (o.critical || o.error) return o;
        HostEntry e;
        int found = lookupEntry(dir.get(), t.name, &e);
        if (found) return fromErrno(found, true, DOSERR_FILE_NOT_FOUND);
        if (e.directory) return failure(DOSERR_ACCESS_DENIED);
        if (writeProtected(t.path.drive)) return criticalError(CRIT_WRITE_PROTECTED, true);
        if (e.attributes & ATTR_READONLY) return failure(DOSERR_ACCESS_DENIED);
        if (unlinkat(dir.get(), e.host.c_str(), 0) != 0)
            return fromErrno(errno, true, DOSERR_FILE_NOT_FOUND);
        return success();
    });
}
