// Files by handle: open, create, read, write, close and delete, over host
// file descriptors in a bounded handle table. Handles 0-4 belong to the
// standard devices, which the program does not use; files get 5-19.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/dosfs/attributes.h"
#include "platform/dosfs/call.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/files.h"
#include "platform/dosfs/hostfs.h"
#include "platform/dosfs/imagefs.h"
#include "platform/dosfs/names.h"
#include "platform/host/long_transfers.h"

namespace vpc::dosimpl {

namespace {

const int HANDLE_COUNT = 20;
const int FIRST_FILE_HANDLE = 5;

struct Handle {
    bool open = false;
    int fd = -1;         // a file of a directory drive
    ImageFile imageFile; // a file of an image drive, when fd is -1
    int drive = 0;
    bool canRead = false;
    bool canWrite = false;
    // Opened for reading and not read yet: its size, the likely size of a
    // copy of it created now; 0 once read.
    uint64_t unreadSize = 0;
    off_t reserved = 0; // disk space reserved beyond the end, to be given back
};

Handle handles[HANDLE_COUNT];

Handle *lookupHandle(uint16_t h) {
    if (h < FIRST_FILE_HANDLE || h >= HANDLE_COUNT || !handles[h].open) return nullptr;
    return &handles[h];
}

int freeHandle() {
    for (int i = FIRST_FILE_HANDLE; i < HANDLE_COUNT; i++)
        if (!handles[i].open) return i;
    return -1;
}

// Reserving a file's disk space in one piece before it is written saves
// the file system most of its work per block written (on ext4 about a
// fifth of a large copy's time), so a file about to be written as a copy
// has the space of its likely size reserved, beyond its end: the file's
// size and what a full disk does are unchanged. Only worth it for a file
// written in several pieces.
const uint64_t RESERVE_FROM_BYTES = 256 * 1024;

// The size of the file a copy made now is likely of: one open for reading
// and not read yet (of several, the one with the highest handle). It
// stands for one copy only, so that one source never has space reserved
// twice.
uint64_t takeLikelyCopySize() {
    for (int i = HANDLE_COUNT - 1; i >= FIRST_FILE_HANDLE; i--)
        if (handles[i].open && handles[i].unreadSize > 0) {
            uint64_t size = handles[i].unreadSize;
            handles[i].unreadSize = 0;
            return size;
        }
    return 0;
}

// Reserves size bytes of disk space for the new, empty file fd; what a
// reservation that failed took is given back at once, so the writes then
// meet a full disk where they would have met it anyway.
off_t reserveSpace(int fd, uint64_t size) {
    if (size < RESERVE_FROM_BYTES || size > uint64_t(INT64_MAX)) return 0;
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0) return off_t(size);
    int err = errno;
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) (void)ftruncate(fd, 0);
    return 0;
}

// Gives back the space reserved beyond what was written.
void releaseReserve(Handle *h) {
    if (h->fd < 0 || h->reserved == 0) return;
    struct stat st;
    if (fstat(h->fd, &st) == 0 && st.st_size < h->reserved) (void)ftruncate(h->fd, st.st_size);
    h->reserved = 0;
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
    Handle &h = handles[slot];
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

// The most one read or write call moves on Linux (INT_MAX rounded down to
// a page): a call that moved this much may have stopped short of the end.
const ssize_t MOST_PER_CALL = 0x7FFFF000;

// Moves the bytes from *moved up to count with one read or write call at a
// time, step(at) moving what is left from at: until all are moved, the end
// of the file, or (writing) a full disk, when DOS reports the bytes moved.
// Every handle is a regular file, whose read comes up short only at its
// end: that ends a read without another call to find nothing more.
template <typename Step> Outcome moveBytes(bool write, uint32_t count, uint32_t *moved, Step step) {
    while (*moved < count) {
        ssize_t n = step(*moved);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && write && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
        if (n < 0) return fromErrno(errno, write, DOSERR_ACCESS_DENIED);
        if (n == 0) break;
        bool endOfFile = !write && uint32_t(n) < count - *moved && n < MOST_PER_CALL;
        *moved += uint32_t(n);
        if (endOfFile) break;
    }
    return success();
}

bool writeProtected(int drive) {
    return drives[drive].kind == DriveKind::CdRom;
}

} // namespace

void filesReset() {
    for (Handle &h : handles)
        release(&h);
}

} // namespace vpc::dosimpl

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
    err = dosAttempts(FaultOp::Open, t.path.drive, [&] {
        if (isImageDrive(t.path.drive)) {
            HostEntry e;
            Outcome o = lookupImageEntry(t.path.drive, t.path.dir, t.name, false, &e, &imageFile);
            if (o.failed()) return o;
            if (e.directory) return failure(DOSERR_ACCESS_DENIED);
            size = e.sizeBytes;
            return write ? criticalError(0, true) : success();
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
        if (write && writeProtected(t.path.drive)) return criticalError(0, true);
        if (write && (e.attributes & ATTR_READONLY)) return failure(DOSERR_ACCESS_DENIED);
        int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
        Fd f(openat(dir.get(), e.host.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!f.valid()) return fromErrno(errno, write, DOSERR_FILE_NOT_FOUND);
        struct stat st;
        if (fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failure(DOSERR_ACCESS_DENIED);
        size = uint64_t(st.st_size);
        file = std::move(f);
        return success();
    });
    if (err) return err;
    giveHandle(slot, &file, std::move(imageFile), t.path.drive, access != 1, access != 0, handle);
    if (access == 0) handles[slot].unreadSize = size;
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
            return o.failed() ? o : criticalError(0, true);
        }
        Fd dir;
        Outcome o = openDirectory(t.path.drive, t.path.dir, true, &dir);
        if (o.critical || o.error) return o;
        if (writeProtected(t.path.drive)) return criticalError(0, true);
        HostEntry e;
        int found = lookupEntry(dir.get(), t.name, &e, true, true);
        if (found && found != ENOENT) return fromErrno(found, true, DOSERR_PATH_NOT_FOUND);
        Fd f;
        if (found == 0) {
            // An existing file is emptied, unless it is read-only, hidden,
            // system or a directory.
            if (e.attributes & (ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY))
                return failure(DOSERR_ACCESS_DENIED);
            f = Fd(openat(dir.get(), e.host.c_str(),
                          O_RDWR | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        } else {
            f = Fd(openat(dir.get(), t.name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        }
        if (!f.valid()) return fromErrno(errno, true, DOSERR_PATH_NOT_FOUND);
        // A file made now is a regular one; an existing name is checked.
        struct stat st;
        bool known = found != 0 && !(attributes & ATTR_READONLY);
        if (!known && (fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)))
            return failure(DOSERR_ACCESS_DENIED);
        setFileAttributes(f.get(), uint8_t(attributes));
        if (attributes & ATTR_READONLY) fchmod(f.get(), st.st_mode & 0555);
        file = std::move(f);
        return success();
    });
    if (err) return err;
    off_t reserved = reserveSpace(file.get(), takeLikelyCopySize());
    giveHandle(slot, &file, ImageFile{}, t.path.drive, true, true, handle);
    handles[slot].reserved = reserved;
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
        if (drives[drive].kind == DriveKind::CdRom) {
            Outcome o = checkMedium(drive, false); // the disc is still in
            if (o.critical || o.error) return o;
        }
        Handle *cur = lookupHandle(handle);
        if (!cur) return failure(DOSERR_INVALID_HANDLE);
        cur->unreadSize = 0;
        if (cur->fd < 0) return readImageFile(&cur->imageFile, buf, count, &got);
        return moveBytes(false, count, &got, [&](uint32_t at) {
            return read(cur->fd, static_cast<uint8_t *>(buf) + at, count - at);
        });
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
            off_t at = lseek(cur->fd, 0, SEEK_CUR);
            if (at < 0 || ftruncate(cur->fd, at) != 0)
                return fromErrno(errno, true, DOSERR_ACCESS_DENIED);
            return success();
        }
        return moveBytes(true, count, &put, [&](uint32_t at) {
            return write(cur->fd, static_cast<const uint8_t *>(buf) + at, count - at);
        });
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
            return e.directory ? failure(DOSERR_ACCESS_DENIED) : criticalError(0, true);
        }
        Fd dir;
        Outcome o = openDirectory(t.path.drive, t.path.dir, true, &dir);
        if (o.critical || o.error) return o;
        HostEntry e;
        int found = lookupEntry(dir.get(), t.name, &e);
        if (found) return fromErrno(found, true, DOSERR_FILE_NOT_FOUND);
        if (e.directory) return failure(DOSERR_ACCESS_DENIED);
        if (writeProtected(t.path.drive)) return criticalError(0, true);
        if (e.attributes & ATTR_READONLY) return failure(DOSERR_ACCESS_DENIED);
        if (unlinkat(dir.get(), e.host.c_str(), 0) != 0)
            return fromErrno(errno, true, DOSERR_FILE_NOT_FOUND);
        return success();
    });
}
