// The host side of the drives: every path below a drive's root walked one
// component at a time without following symbolic links, so nothing
// outside the drive's directory can be reached. Only regular files and
// directories with valid 8.3 names are visible.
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

namespace vpc::dosimpl {

namespace {

struct HostfsState {
    bool openat2Refused = false; // the kernel cannot open a path beneath a directory
};
HostfsState state;

void dosTime(time_t t, uint16_t *time, uint16_t *date) {
    struct tm tm;
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
        *time = 0;
        *date = (1 << 5) | 1; // 1 January 1980
        return;
    }
    if (tm.tm_year > 207) {
        *time = uint16_t(23 << 11 | 59 << 5 | 29);
        *date = uint16_t(127 << 9 | 12 << 5 | 31);
        return;
    }
    *time = uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    *date = uint16_t((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

} // namespace

int openBeneath(int rootFd, const std::vector<std::string> &dir, const std::string *name,
                int flags) {
    if (state.openat2Refused || (dir.empty() && !name)) {
        errno = ENOSYS;
        return -1;
    }
    std::string path;
    for (const std::string &c : dir)
        path += (path.empty() ? "" : "/") + c;
    if (name) path += (path.empty() ? "" : "/") + *name;
    struct open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = uint64_t(flags | O_NOFOLLOW | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    long fd = syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) state.openat2Refused = true;
    return int(fd);
}

Outcome openDirectory(int drive, const std::vector<std::string> &dir, bool write, Fd *out) {
    // A hard disk's directory held open shows the disk is still there: it
    // lies in a watched directory, and the root cannot be removed while
    // anything below it is left, so the notices would have let go of it.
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
        HostEntry e;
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
    // Below the root or a held directory, under a watch, the directory is
    // held once open; elsewhere it is opened from the root. The upper-case
    // spelling of a name sorts before every other, so where each is there,
    // the path opens in one call.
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

// The entry host (showing as dos) of an open directory, when it is a
// regular file or a directory.
bool describeEntry(int dirFd, const std::string &host, const std::string &dos, HostEntry *out,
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

int listDirectory(int dirFd, std::vector<HostEntry> *out) {
    out->clear();
    int err = readNames(dirFd, [&](const char *name) {
        std::string dos = dosNameOfHost(name);
        HostEntry h;
        if (!dos.empty() && describeEntry(dirFd, name, dos, &h)) out->push_back(std::move(h));
    });
    if (err) return err;
    // Sorted by DOS name; host names that differ only in case show once,
    // the first in byte order standing for all of them.
    std::sort(out->begin(), out->end(), [](const HostEntry &a, const HostEntry &b) {
        int byDos = a.dos.compare(b.dos);
        return byDos != 0 ? byDos < 0 : a.host < b.host;
    });
    out->erase(std::unique(out->begin(), out->end(),
                           [](const HostEntry &a, const HostEntry &b) { return a.dos == b.dos; }),
               out->end());
    return 0;
}

int lookupEntry(int dirFd, const std::string &dosName, HostEntry *out, bool hidden,
                bool likelyAbsent) {
    // As in a listing: of the visible host names that show as dosName, the
    // first in byte order. The upper-case spelling (dosName itself) sorts
    // before every other, so when it is there and visible it is the one,
    // and the directory's other names need not be known. A name likely
    // not there at all is looked for among the names first.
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

void hostfsReset() {
    state = HostfsState{};
}

} // namespace vpc::dosimpl
