// Which disc is in a drive, answered once per attempt from one look at the
// drive's path. Each drive has one record: its root directory held open (a
// directory drive) or its image open (an image file or a real drive's
// disc), a CD-ROM's root as last found with a disc in it, and the medium
// over either.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dosfs/codes.h"
#include "platform/dosfs/dircache.h"
#include "platform/dosfs/disc.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/files.h"
#include "platform/dosfs/find.h"
#include "platform/dosfs/hostfs.h"
#include "platform/dosfs/imagefs.h"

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
    HostMedium host;                      // the medium over the root
    ImageMedium media;                    // the medium over the image
};

struct DiscState {
    DriveDisc drives[DRIVE_COUNT];
    // The last look at a drive's path, kept until the attempt ends, so
    // that asking whether the path holds an image, which disc it holds and
    // whether that is the disc of an open file or search costs one look.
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

// The state of drive's path, looked at without following a link (lstat):
// 0 or an errno. Only the first look in an attempt asks the host; later
// ones for the same drive get the same answer until the attempt ends.
int lookAtPathOnce(int drive, struct stat *st) {
    if (state.lookDrive == drive) {
        *st = state.look;
        return state.lookErr;
    }
    int err = lstat(driveTable.drives[drive].hostDir.c_str(), st) == 0 ? 0 : errno;
    if (err) *st = {};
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
    int err = lookAtPathOnce(drive, st);
    PathHolds holds = pathHolds(err, *st);
    if (holds == PathHolds::Error) return fromErrno(err, write, DOSERR_PATH_NOT_FOUND);
    if (holds != PathHolds::Directory) {
        releaseRoot(drive);
        return criticalError(CRIT_NOT_READY, write);
    }
    if (d.rootFd >= 0 && st->st_dev == d.rootDev && st->st_ino == d.rootIno) return success();
    releaseRoot(drive);
    int fd = openHostDirectory(driveTable.drives[drive].hostDir.c_str());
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

// Makes sure the image (or real drive's disc) at drive's path is open: the
// one already open while it is unchanged, else a new open of it.
Outcome currentImage(int drive, bool write, const struct stat &st) {
    std::shared_ptr<iso::IsoImage> &image = state.drives[drive].image;
    // The image already open is still the disc while the path names the
    // same file and that file has not changed; this is checked once per
    // attempt. A change of the file's metadata alone leaves it the same
    // disc as long as the disc's own mark is unchanged. For a real drive,
    // the disc open stays the one in it while the drive reports no change.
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
    return success();
}

void forgetImage(DriveDisc &d) {
    d.image.reset();
    d.media.release();
}

} // namespace

PathHolds pathHolds(int err, const struct stat &st) {
    if (err) return noDisc(err) ? PathHolds::Nothing : PathHolds::Error;
    if (S_ISDIR(st.st_mode)) return PathHolds::Directory;
    if (S_ISREG(st.st_mode)) return st.st_size > 0 ? PathHolds::Image : PathHolds::Nothing;
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) return PathHolds::Drive;
    if (S_ISLNK(st.st_mode)) return PathHolds::Nothing;
    return PathHolds::Other;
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

Outcome currentMedium(int drive, bool write, Medium **out) {
    DriveDisc &d = state.drives[drive];
    bool fixed = driveTable.drives[drive].kind == DriveKind::FixedDisk;
    struct stat st; // the look at a CD-ROM's path fills it
    int err = fixed ? 0 : lookAtPathOnce(drive, &st);
    PathHolds holds = fixed ? PathHolds::Directory : pathHolds(err, st);
    switch (holds) {
    case PathHolds::Directory: {
        forgetImage(d);
        // A hard disk's directory is looked at where the medium opens one
        // of its directories, which every call on its files and folders
        // does: a directory held open there shows the disk is still in
        // (hostfs.h), and the root is looked at only without one.
        Fd root;
        Outcome o = fixed ? (d.rootFd >= 0 ? success() : criticalError(CRIT_NOT_READY, write))
                          : openRoot(drive, write, &root);
        if (o.failed()) return o;
        d.host.hold(drive, DiscId{d.rootDev, d.rootIno, 0}, fixed);
        *out = &d.host;
        return success();
    }
    case PathHolds::Image:
    case PathHolds::Drive: {
        releaseRoot(drive);
        Outcome o = currentImage(drive, write, st);
        if (o.failed()) {
            d.media.release();
            return o;
        }
        d.media.hold(drive, d.image);
        *out = &d.media;
        return success();
    }
    case PathHolds::Error:
        forgetImage(d);
        return fromErrno(err, write, DOSERR_PATH_NOT_FOUND);
    case PathHolds::Nothing:
    case PathHolds::Other:
        break;
    }
    forgetImage(d);
    releaseRoot(drive);
    return criticalError(CRIT_NOT_READY, write);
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
    // An empty root means no disc. A root that is the same directory,
    // unchanged since it was last found not empty, is not looked into
    // again: its change time moves with every entry added or removed.
    // Otherwise its kept names tell whether it is empty, or a read of it.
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
    Medium *m = nullptr;
    Outcome o = currentMedium(drive, write, &m);
    if (o.failed() || driveTable.drives[drive].kind != DriveKind::FixedDisk) return o;
    Fd root; // no directory is opened: the hard disk's root is looked at
    return openRoot(drive, write, &root);
}

Outcome checkDisc(int drive, const DiscId &disc, bool write) {
    if (driveTable.drives[drive].kind == DriveKind::FixedDisk) return success();
    Medium *m = nullptr;
    Outcome o = currentMedium(drive, write, &m);
    if (o.failed()) return o;
    return m->disc() == disc ? success() : criticalError(CRIT_INVALID_DISK_CHANGE, write);
}

Outcome startOnDisc(int drive, bool write, DiscId *disc, Medium **out) {
    Outcome o = currentMedium(drive, write, out);
    if (o.failed()) return o;
    *disc = (*out)->disc();
    if (driveTable.drives[drive].kind == DriveKind::CdRom &&
        (filesOnOtherDisc(drive, *disc) || searchesOnOtherDisc(drive, *disc)))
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
        forgetImage(d);
    }
    state.lookDrive = -1;
    state.checkedImage = -1;
}

} // namespace vpc::dosimpl
