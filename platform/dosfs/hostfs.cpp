// The host side of the drives: every path below a drive's root walked one
// component at a time without following symbolic links, so nothing
// outside the drive's directory can be reached. Only regular files and
// directories with valid 8.3 names are visible. A drive's directory is a
// medium: its files read and written through host descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dosfs/attributes.h"
#include "platform/dosfs/dircache.h"
#include "platform/dosfs/disc.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/hostfs.h"
#include "platform/dosfs/names.h"
#include "platform/iso/dos_time.h"
#include "platform/iso/host_file.h"

namespace vpc::dosimpl {

namespace {

struct HostfsState {
    bool openat2Refused = false; // the kernel cannot open a path beneath a directory
    // The last modification time turned into DOS's: the files of a
    // directory listed often share one.
    bool timeKept = false;
    time_t keptTime = 0;
    uint16_t keptDosTime = 0, keptDosDate = 0;
};
HostfsState state;

void dosTime(time_t t, uint16_t *time, uint16_t *date) {
    if (!(state.timeKept && state.keptTime == t)) {
        struct tm tm;
        if (!localtime_r(&t, &tm)) tm.tm_year = -1900; // before DOS's first day
        iso::dosTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                     &state.keptDosTime, &state.keptDosDate);
        state.timeKept = true;
        state.keptTime = t;
    }
    *time = state.keptDosTime;
    *date = state.keptDosDate;
}

// The one openat2 call: opens path from dirFd as resolve allows. Returns
// -1 with errno on failure. Where the kernel cannot do it (an old kernel,
// or a filter refusing it) errno is ENOSYS, and openat2 is not tried
// again.
int openat2With(int dirFd, const char *path, int flags, uint64_t resolve) {
    if (state.openat2Refused) {
        errno = ENOSYS;
        return -1;
    }
    struct open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = uint64_t(flags);
    how.resolve = resolve;
    long fd = syscall(SYS_openat2, dirFd, path, &how, sizeof how);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
        state.openat2Refused = true;
        errno = ENOSYS;
    }
    return int(fd);
}

} // namespace

int openHostDirectory(const char *path) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int fd = openat2With(AT_FDCWD, path, flags, RESOLVE_NO_SYMLINKS);
    if (fd >= 0 || errno != ENOSYS) return fd;
    // Without openat2: at least the last component is no link.
    return open(path, flags | O_NOFOLLOW);
}

int openBeneath(int rootFd, const std::vector<std::string> &dir, const std::string *name,
                int flags) {
    if (dir.empty() && !name) {
        errno = ENOSYS;
        return -1;
    }
    std::string path;
    for (const std::string &c : dir)
        path += (path.empty() ? "" : "/") + c;
    if (name) path += (path.empty() ? "" : "/") + *name;
    return openat2With(rootFd, path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC,
                       RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS);
}

Outcome openDirectory(int drive, const std::vector<std::string> &dir, bool write, Fd *out) {
    // A hard disk's directory held open shows that the disk is still
    // there. It lies in a watched directory, and the root cannot be
    // removed while anything is left below it, so had the disk gone, the
    // notices would have let go of the directory.
    if (driveTable.drives[drive].kind == DriveKind::FixedDisk && !dir.empty()) {
        int held = heldDirectory(drive, dir);
        if (held >= 0) {
            *out = Fd::borrowed(held);
            return success();
        }
    }
    Fd root;
    Outcome o = openRoot(drive, write, &root);
    if (o.failed()) return o;
    return openDirectoryFrom(drive, root.get(), dir, write, out);
}

namespace {

// Opens the directory names[from..] below the open directory start, name
// by name, as a listing shows them.
Outcome walk(int start, const std::vector<std::string> &names, size_t from, bool write, Fd *out) {
    Fd cur = Fd::borrowed(start);
    for (size_t i = from; i < names.size(); i++) {
        DosEntry e;
        int err = lookupEntry(cur.get(), names[i], &e, false);
        if (err == ENOENT || (err == 0 && !e.directory)) return failure(DOSERR_PATH_NOT_FOUND);
        if (err) return fromErrno(err, write, DOSERR_PATH_NOT_FOUND);
        Fd next(openat(cur.get(), e.host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) return fromErrno(errno, write, DOSERR_PATH_NOT_FOUND);
        cur = std::move(next);
    }
    *out = std::move(cur);
    return success();
}

} // namespace

Outcome openDirectoryFrom(int drive, int rootFd, const std::vector<std::string> &dir, bool write,
                          Fd *out) {
    if (dir.empty()) {
        *out = Fd::borrowed(rootFd);
        return success();
    }
    int held = heldDirectory(drive, dir);
    if (held >= 0) {
        *out = Fd::borrowed(held);
        return success();
    }
    // A directory whose parent is the root or a held directory, and can be
    // watched, is opened from that parent and held; any other is opened
    // from the root. The upper-case spelling of a name sorts before every
    // other, so where every component has that spelling, the path opens in
    // one call.
    std::vector<std::string> parentPath(dir.begin(), dir.end() - 1);
    int parent = parentPath.empty() ? rootFd : heldDirectory(drive, parentPath);
    int wd = parent >= 0 ? watchParent(parent) : -1;
    int from = wd >= 0 ? parent : rootFd;
    size_t first = wd >= 0 ? dir.size() - 1 : 0;
    std::vector<std::string> rest(dir.begin() + long(first), dir.end());
    Fd opened(openBeneath(from, rest, nullptr, O_RDONLY | O_DIRECTORY));
    if (!opened.valid()) {
        Outcome o = walk(from, dir, first, write, &opened);
        if (o.failed()) return o;
    }
    if (wd >= 0 && holdDirectory(drive, dir, wd, opened.get())) {
        *out = Fd::borrowed(opened.release());
        return success();
    }
    *out = std::move(opened);
    return success();
}

namespace {

// Describes the entry host of an open directory, shown as the DOS name
// dos; false unless it is a regular file or a directory.
bool describeEntry(int dirFd, const std::string &host, const std::string &dos, DosEntry *out,
                   bool hidden = true) {
    struct stat st;
    if (fstatat(dirFd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return false; // links, devices, pipes and sockets stay invisible
    out->host = host;
    out->dos = dos;
    out->directory = S_ISDIR(st.st_mode);
    out->attributes =
        hidden ? hostAttributes(dirFd, host.c_str(), st.st_mode) : modeAttributes(st.st_mode);
    out->sizeBytes = out->directory              ? 0
                     : st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu
                                                 : uint32_t(st.st_size);
    dosTime(st.st_mtime, &out->time, &out->date);
    return true;
}

} // namespace

int listDirectory(int dirFd, std::vector<DosEntry> *out) {
    out->clear();
    int err = readNames(dirFd, [&](const char *name) {
        std::string dos = dosNameOfHost(name);
        DosEntry h;
        if (!dos.empty() && describeEntry(dirFd, name, dos, &h)) out->push_back(std::move(h));
    });
    if (err) return err;
    // Host names that differ only in case show once, the first in byte
    // order standing for all of them: sorted by DOS name and, within one,
    // by host name, the listing is as sortByDosName leaves it.
    std::sort(out->begin(), out->end(), [](const DosEntry &a, const DosEntry &b) {
        int c = a.dos.compare(b.dos);
        return c != 0 ? c < 0 : a.host < b.host;
    });
    sortByDosName(out);
    return 0;
}

int lookupEntry(int dirFd, const std::string &dosName, DosEntry *out, bool hidden,
                bool likelyAbsent) {
    // As in a listing, the entry is the first in byte order of the visible
    // host names that show as dosName. The upper-case spelling (dosName
    // itself) sorts before every other, so when it is there and visible it
    // is the one, and the directory's other names need not be known. A
    // name that is likely absent is looked for among the names first.
    if (!likelyAbsent && dosName != "." && dosName != ".." &&
        describeEntry(dirFd, dosName, dosName, out, hidden))
        return 0;
    std::vector<std::string> spellings;
    int err = hostSpellings(dirFd, dosName, &spellings);
    if (err) return err;
    for (const std::string &host : spellings)
        if (describeEntry(dirFd, host, dosName, out, hidden)) return 0;
    return ENOENT;
}

namespace {

// A host file open on a drive: read and written through its descriptor.
class HostFile : public MediumFile {
  public:
    explicit HostFile(Fd fd) : fd_(std::move(fd)) {}
    // Reads with as many calls as it takes: a host read may come up short
    // anywhere, and only a read of nothing marks the end. A network or
    // user-space file system may answer a few KiB at a time and a procfs
    // file a page at a time, and the size a file shows (0 for procfs,
    // whatever a user-space file system was last told) says nothing of
    // where it ends. The final read of nothing costs one call per file,
    // less than the fstatfs that would tell which file systems report
    // true sizes.
    Outcome read(void *buf, uint32_t count, uint32_t *done) override {
        uint8_t *to = static_cast<uint8_t *>(buf);
        *done = 0;
        while (*done < count) {
            ssize_t n = ::read(fd_.get(), to + *done, count - *done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fromErrno(errno, false, DOSERR_ACCESS_DENIED);
            if (n == 0) break;
            *done += uint32_t(n);
        }
        return success();
    }
    int descriptor() const override { return fd_.get(); }
    int close() override {
        int fd = fd_.release();
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

  private:
    Fd fd_;
};

} // namespace

Outcome HostMedium::openDirectory(const std::vector<std::string> &dir, bool write, MediumDir *out) {
    out->path = dir;
    return dosimpl::openDirectory(drive_, dir, write, &out->fd);
}

Outcome HostMedium::list(MediumDir &dir, bool, std::vector<DosEntry> *out) {
    int e = listDirectory(dir.fd.get(), out);
    return e ? fromErrno(e, false, DOSERR_PATH_NOT_FOUND) : success();
}

Outcome HostMedium::lookup(MediumDir &dir, const std::string &name, const LookFor &how,
                           DosEntry *out, bool *found) {
    int err = lookupEntry(dir.fd.get(), name, out, how.hidden, how.likelyAbsent);
    *found = err == 0;
    if (err == ENOENT) return success();
    return err ? fromErrno(err, how.write, how.notFound) : success();
}

bool HostMedium::openQuickly(const std::vector<std::string> &dir, const std::string &name,
                             std::unique_ptr<MediumFile> *out, uint64_t *size) {
    // The upper-case spelling of each name sorts before every other, so
    // where every component has that spelling, a regular file opens in one
    // call.
    Fd root;
    if (openRoot(drive_, false, &root).failed()) return false;
    Fd f(openBeneath(root.get(), dir, &name, O_RDONLY | O_NONBLOCK));
    struct stat st;
    if (!f.valid() || fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = uint64_t(st.st_size);
    *out = std::make_unique<HostFile>(std::move(f));
    return true;
}

Outcome HostMedium::open(MediumDir &dir, const DosEntry &e, uint8_t access,
                         std::unique_ptr<MediumFile> *out, uint64_t *size) {
    bool write = access != 0;
    int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    // Does not wait for a FIFO or a device, but does wait for a lease.
    Fd f(iso::openWithoutHanging(dir.fd.get(), e.host.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    if (!f.valid()) return fromErrno(errno, write, DOSERR_FILE_NOT_FOUND);
    struct stat st;
    if (fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failure(DOSERR_ACCESS_DENIED);
    *size = uint64_t(st.st_size);
    *out = std::make_unique<HostFile>(std::move(f));
    return success();
}

Outcome HostMedium::create(MediumDir &dir, const std::string &name, const DosEntry *existing,
                           uint16_t attributes, std::unique_ptr<MediumFile> *out) {
    if (existing) {
        // The existing file's name is removed first, so that another name
        // of the same host file (a hard link) keeps its contents. A spare
        // descriptor is taken before the name goes and closed at the end of
        // this block, which leaves one free for the open below. Where none
        // can be had, the call fails with the old file still there.
        Fd spare(dup(dir.fd.get()));
        if (!spare.valid()) return fromErrno(errno, true, DOSERR_PATH_NOT_FOUND);
        if (unlinkat(dir.fd.get(), existing->host.c_str(), 0) != 0)
            return fromErrno(errno, true, DOSERR_PATH_NOT_FOUND);
    }
    const std::string &host = existing ? existing->host : name; // its spelling kept
    Fd f(openat(dir.fd.get(), host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                0666));
    if (!f.valid()) return fromErrno(errno, true, DOSERR_PATH_NOT_FOUND);
    struct stat st; // the mode of a file made read-only
    if ((attributes & ATTR_READONLY) && fstat(f.get(), &st) != 0)
        return fromErrno(errno, true, DOSERR_ACCESS_DENIED);
    setFileAttributes(f.get(), uint8_t(attributes));
    if (attributes & ATTR_READONLY) fchmod(f.get(), st.st_mode & 0555);
    *out = std::make_unique<HostFile>(std::move(f));
    return success();
}

Outcome HostMedium::makeDirectory(MediumDir &dir, const std::string &name) {
    if (mkdirat(dir.fd.get(), name.c_str(), 0777) != 0)
        return fromErrno(errno, true, DOSERR_PATH_NOT_FOUND);
    return success();
}

Outcome HostMedium::remove(MediumDir &dir, const DosEntry &e) {
    if (unlinkat(dir.fd.get(), e.host.c_str(), 0) != 0)
        return fromErrno(errno, true, DOSERR_FILE_NOT_FOUND);
    return success();
}

void hostfsReset() {
    state = HostfsState{};
}

} // namespace vpc::dosimpl
