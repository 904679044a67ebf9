// The disc question, answered once per attempt from one look at the path
// and one record per drive: the root held (a directory drive) or the image
// open (an image drive), and the root as last found with a disc in it.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dosfs/codes.h"
#include "platform/dosfs/dircache.h"
#include "platform/dosfs/disc.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/files.h"
#include "platform/dosfs/find.h"

namespace vpc::dosimpl {

namespace {

struct DriveDisc {
    // The root directory, held open: from mapping on for a hard disk; for
    // a CD-ROM while a disc is in.
    int rootFd = -1;
    dev_t rootDev = 0;
    ino_t rootIno = 0;
    // A CD-ROM's root as last found with a disc in it.
    bool rootSeen = false;
    struct stat rootState {};
    std::shared_ptr<iso::IsoImage> image; // an image drive's disc
};

struct DiscState {
    DriveDisc drives[DRIVE_COUNT];
    // The look at a drive's path kept for the rest of the attempt: whether
    // the path holds an image, what disc it holds and whether that is the
    // disc of a file or search are one look.
    int lookDrive = -1;
    int lookErr = 0;
    struct stat look {};
    // The drive whose image has been found unchanged in this attempt.
    int checkedImage = -1;
};
DiscState state;

bool noDisc(int err) {
    return err == ENOENT || err == ENOTDIR || err == ELOOP;
}

// The path of drive looked at without following a link (lstat): 0 or an
// errno. The look answers every later one for the same drive until the
// attempt ends.
int lookAtPath(int drive, struct stat *st) {
    if (state.lookDrive == drive) {
        *st = state.look;
        return state.lookErr;
    }
    int err = lstat(driveTable.drives[drive].hostDir.c_str(), st) == 0 ? 0 : errno;
    state.lookDrive = drive;
    state.lookErr = err;
    state.look = *st;
    return err;
}

bool directoryIsEmpty(int dirFd) {
    bool empty = true;
    int err = readNames(dirFd, [&](const char *name) {
        if (std::strcmp(name, ".") && std::strcmp(name, "..")) empty = false;
    });
    return err == 0 && empty;
}

// A CD-ROM's root as the drive's path shows it now. The directory held is
// kept while the path still names it; another directory there is another
// disc, opened without following any symbolic link; nothing there, or
// anything but a directory, is no disc.
Outcome currentCdRoot(int drive, bool write, struct stat *st) {
    DriveDisc &d = state.drives[drive];
    if (int err = lookAtPath(drive, st)) {
        if (!noDisc(err)) return fromErrno(err, write, DOSERR_PATH_NOT_FOUND);
        releaseRoot(drive);
        return criticalError(CRIT_NOT_READY, write);
    }
    if (!S_ISDIR(st->st_mode)) {
        releaseRoot(drive);
        return criticalError(CRIT_NOT_READY, write);
    }
    if (d.rootFd >= 0 && st->st_dev == d.rootDev && st->st_ino == d.rootIno) return success();
    releaseRoot(drive);
    int fd = openHostDirectory(driveTable.drives[drive].hostDir.c_str(), false);
    if (fd < 0) {
        int err = errno;
        return noDisc(err) ? criticalError(CRIT_NOT_READY, write)
                           : fromErrno(err, write, DOSERR_PATH_NOT_FOUND);
    }
    if (fstat(fd, st) != 0) {
        int err = errno;
        close(fd);
        return fromErrno(err, write, DOSERR_PATH_NOT_FOUND);
    }
    holdRoot(drive, fd, *st);
    return success();
}

} // namespace

Outcome fromIsoError(iso::IsoError e, bool write, int16_t notFound) {
    switch (e) {
    case iso::IsoError::None:
        return success();
    case iso::IsoError::NotFound:
        return failure(notFound);
    case iso::IsoError::NotAnImage:
    case iso::IsoError::Damaged:
    case iso::IsoError::Io:
        break;
    }
    return criticalError(CRIT_READ_FAULT, write);
}

int openHostDirectory(const char *path, bool followLinks) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (followLinks) return open(path, flags);
    struct open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = uint64_t(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    long fd = syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return int(fd);
    // Without openat2 (an old kernel, or a filter refusing it): at least
    // the last component is no link.
    return open(path, flags | O_NOFOLLOW);
}

void holdRoot(int drive, int fd, const struct stat &st) {
    releaseRoot(drive);
    DriveDisc &d = state.drives[drive];
    d.rootFd = fd;
    d.rootDev = st.st_dev;
    d.rootIno = st.st_ino;
}

void releaseRoot(int drive) {
    DriveDisc &d = state.drives[drive];
    if (d.rootFd >= 0) {
        releaseHeldDirectories(); // they lie below it
        close(d.rootFd);
    }
    d.rootFd = -1;
    d.rootSeen = false;
}

bool isImageDrive(int drive) {
    // What the path holds now decides: a disc in a folder may give way to
    // an image and the other way round, and a drive mapped with no disc
    // takes either.
    struct stat st;
    return driveTable.drives[drive].kind == DriveKind::CdRom && lookAtPath(drive, &st) == 0 &&
           S_ISREG(st.st_mode);
}

Outcome imageMedium(int drive, bool write, std::shared_ptr<iso::IsoImage> *out) {
    std::shared_ptr<iso::IsoImage> &image = state.drives[drive].image;
    // The path is looked at without following a symbolic link, as a
    // directory drive's is.
    struct stat st;
    if (int err = lookAtPath(drive, &st)) {
        image.reset();
        if (noDisc(err)) return criticalError(CRIT_NOT_READY, write);
        return fromErrno(err, write, DOSERR_PATH_NOT_FOUND);
    }
    // No file (a link too), or an empty one, is no disc.
    if (!S_ISREG(st.st_mode) || st.st_size == 0) {
        image.reset();
        return criticalError(CRIT_NOT_READY, write);
    }
    // The file opened is still the disc while the path names it and it
    // has not changed (looked at once an attempt); a change of its
    // metadata alone, with the disc's own mark the same, leaves it the
    // same disc.
    bool same = image && image->hostState().st_dev == st.st_dev &&
                image->hostState().st_ino == st.st_ino &&
                (state.checkedImage == drive || image->unchanged() == iso::IsoError::None);
    if (!same) {
        iso::IsoError e = iso::IsoError::None;
        image = iso::IsoImage::open(driveTable.drives[drive].hostDir, &e, nullptr, false);
        if (!image) {
            if (e == iso::IsoError::NotFound) return criticalError(CRIT_NOT_READY, write);
            return fromIsoError(e, write, DOSERR_PATH_NOT_FOUND);
        }
    }
    state.checkedImage = drive;
    if (out) *out = image;
    return success();
}

Outcome openRoot(int drive, bool write, Fd *out) {
    DriveDisc &d = state.drives[drive];
    struct stat st;
    if (driveTable.drives[drive].kind == DriveKind::FixedDisk) {
        // The disk is the directory held since it was mapped, wherever it
        // has been moved; removed, it is not ready. Its path is never
        // looked at again.
        if (d.rootFd < 0 || fstat(d.rootFd, &st) != 0 || st.st_nlink == 0)
            return criticalError(CRIT_NOT_READY, write);
        *out = Fd::borrowed(d.rootFd);
        return success();
    }
    Outcome o = currentCdRoot(drive, write, &st);
    if (o.failed()) return o;
    // An empty root is no disc. The same directory, unchanged since it was
    // last found not empty (its change time moves with every entry added
    // or removed), is not looked into again; else its kept names tell, or
    // a read of it.
    if (!(d.rootSeen && iso::sameHostFile(d.rootState, st))) {
        d.rootSeen = false;
        long kept = cachedEntryCount(st);
        if (kept == 0 || (kept < 0 && directoryIsEmpty(d.rootFd)))
            return criticalError(CRIT_NOT_READY, write);
        d.rootSeen = true;
        d.rootState = st;
    }
    *out = Fd::borrowed(d.rootFd);
    return success();
}

Outcome checkMedium(int drive, bool write) {
    if (isImageDrive(drive)) return imageMedium(drive, write, nullptr);
    Fd root;
    return openRoot(drive, write, &root);
}

Outcome currentDisc(int drive, bool write, DiscId *out) {
    if (isImageDrive(drive)) {
        std::shared_ptr<iso::IsoImage> image;
        Outcome o = imageMedium(drive, write, &image);
        if (o.failed()) return o;
        *out = DiscId{image->hostState().st_dev, image->hostState().st_ino, image->mark()};
        return success();
    }
    Fd root;
    Outcome o = openRoot(drive, write, &root);
    if (o.failed()) return o;
    *out = DiscId{state.drives[drive].rootDev, state.drives[drive].rootIno, 0};
    return success();
}

Outcome checkDisc(int drive, const DiscId &disc, bool write) {
    DiscId now;
    Outcome o = currentDisc(drive, write, &now);
    if (o.failed()) return o;
    return now == disc ? success() : criticalError(CRIT_INVALID_DISK_CHANGE, write);
}

Outcome startOnDisc(int drive, bool write, DiscId *out) {
    Outcome o = currentDisc(drive, write, out);
    if (o.failed()) return o;
    if (filesOnOtherDisc(drive, *out) || searchesOnOtherDisc(drive, *out))
        return criticalError(CRIT_INVALID_DISK_CHANGE, write);
    return success();
}

void discNewAttempt() {
    state.lookDrive = -1;
    state.checkedImage = -1;
}

void discsForget() {
    for (DriveDisc &d : state.drives) {
        d.rootSeen = false;
        d.image.reset();
    }
    state.lookDrive = -1;
    state.checkedImage = -1;
}

} // namespace vpc::dosimpl
