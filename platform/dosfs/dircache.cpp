// The names in the directories the DOS file service looks entries up in.
// Finding one DOS name in a host directory means knowing every host name
// there, because names that differ only in case show as one DOS name; a
// full read of a directory of thousands of files for every open and create
// made an installation take quadratic time. The names of the last few
// directories are therefore kept, and the kernel's change notices
// (inotify) keep them exact: every entry created, deleted or renamed in a
// watched directory, by this process or any other, is applied before the
// next lookup. Where notices cannot be had (no inotify, or a file system
// whose changes may come from elsewhere, such as a network one), every
// lookup reads the directory as before. A fork starts both processes
// afresh: they would share one queue of notices, and each would miss the
// notices the other read.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dosfs/dircache.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/hostfs.h"
#include "platform/dosfs/names.h"
#include "platform/dosfs/pathwatch.h"

namespace vpc::dosimpl {

namespace {

const int CACHE_SLOTS = 8;
const uint32_t WATCH_MASK = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                            IN_MOVE_SELF | IN_ONLYDIR;

struct CachedDir {
    bool used = false;
    dev_t dev = 0;
    ino_t ino = 0;
    int wd = -1;
    uint64_t lastUse = 0;
    // Entries by DOS name, each with its host spellings in byte order
    // (nearly always one); entries with no valid 8.3 name apart. Hashed: a
    // directory of thousands of entries gains one with each file an
    // installation copies into it.
    std::unordered_map<std::string, std::vector<std::string>> spellings;
    std::unordered_set<std::string> others; // but . and ..
    size_t entries = 0;                     // every entry, but . and ..
};

CachedDir dirs[CACHE_SLOTS];
// The names of a directory not kept, read during the call lastUse counts.
CachedDir readThisCall;

// Directories held open by their DOS path, each under a watched parent:
// a notice in the parent about the entry's DOS name (renamed, removed,
// another spelling added), or the parent's watch going, lets go of all.
const int HELD_SLOTS = 4;
struct HeldDir {
    bool used = false;
    int drive = 0;
    std::vector<std::string> path;
    int fd = -1;
    int parentWd = -1;
    struct stat st {};
};
HeldDir held[HELD_SLOTS];
int heldNext = 0;
// Directories let go of during a call stay open to its end: the call may
// still be using one it was handed.
std::vector<int> retired;

void closeRetired() {
    for (int fd : retired)
        close(fd);
    retired.clear();
}

void releaseHeld() {
    for (HeldDir &h : held) {
        if (h.used) retired.push_back(h.fd);
        h = HeldDir{};
    }
}

int notifyFd = -1;
bool notifyUnavailable = false;
bool noticesWanted = true;
uint64_t useClock = 0;
// Notices are read once a DOS call (and again after a critical-error box,
// during which anything may have changed).
uint64_t callCount = 0;
uint64_t callApplied = ~0ull;

// Local file systems, whose every change reaches this machine's notices.
bool localFileSystem(int fd) {
    struct statfs sf;
    if (fstatfs(fd, &sf) != 0) return false;
    switch (static_cast<unsigned long>(sf.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case ISOFS_SUPER_MAGIC:
    case UDF_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case 0x2011BAB0: // exFAT
    case 0x7366746E: // NTFS
        return true;
    default:
        return false;
    }
}

// After a fork, in parent and child: forget the directories and let go of
// the shared queue without touching its watches, which the other process
// still uses.
void forgetAfterFork() {
    for (CachedDir &d : dirs)
        d = CachedDir{};
    releaseHeld();
    closeRetired();
    if (notifyFd >= 0) close(notifyFd);
    notifyFd = -1;
}

bool ensureNotify() {
    if (notifyFd >= 0) return true;
    if (notifyUnavailable || !noticesWanted) return false;
    static bool forkHandled = false;
    if (!forkHandled) {
        pthread_atfork(nullptr, forgetAfterFork, forgetAfterFork);
        forkHandled = true;
    }
    notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notifyFd < 0) notifyUnavailable = true;
    return notifyFd >= 0;
}

void dropSlot(CachedDir *d) {
    if (!d->used) return;
    if (d->wd >= 0 && notifyFd >= 0) inotify_rm_watch(notifyFd, d->wd);
    *d = CachedDir{};
    releaseHeld(); // a parent may be among them
}

void dropAll() {
    for (CachedDir &d : dirs)
        dropSlot(&d);
}

CachedDir *slotOfWatch(int wd) {
    for (CachedDir &d : dirs)
        if (d.used && d.wd == wd) return &d;
    return nullptr;
}

bool isDotName(const char *name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Both are idempotent, so that a notice of a change the read of the
// directory already saw does no harm.
void addName(CachedDir *d, const char *host) {
    if (isDotName(host)) return;
    std::string dos = dosNameOfHost(host);
    if (dos.empty()) {
        if (d->others.insert(host).second) d->entries++;
        return;
    }
    std::vector<std::string> &names = d->spellings[std::move(dos)];
    auto at = std::lower_bound(names.begin(), names.end(), host,
                               [](const std::string &a, const char *b) { return a < b; });
    if (at != names.end() && *at == host) return;
    names.insert(at, host);
    d->entries++;
}

void removeName(CachedDir *d, const char *host) {
    std::string dos = dosNameOfHost(host);
    if (dos.empty()) {
        if (d->others.erase(host) > 0) d->entries--;
        return;
    }
    auto it = d->spellings.find(dos);
    if (it == d->spellings.end()) return;
    std::vector<std::string> &names = it->second;
    auto at = std::find(names.begin(), names.end(), host);
    if (at == names.end()) return;
    names.erase(at);
    d->entries--;
    if (names.empty()) d->spellings.erase(it);
}

// Applies every change notice that has come in (once a call unless forced).
void applyNotices(bool force = false) {
    if (notifyFd < 0 || (!force && callApplied == callCount)) return;
    callApplied = callCount;
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = read(notifyFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // EAGAIN: nothing more
        for (char *p = buf; p < buf + n;) {
            const inotify_event *ev = reinterpret_cast<const inotify_event *>(p);
            p += sizeof(inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                dropAll(); // notices were lost: nothing kept can be trusted
                continue;
            }
            CachedDir *d = slotOfWatch(ev->wd);
            if (d == nullptr) continue;
            if (ev->mask & IN_IGNORED) {
                d->wd = -1; // the watch is gone already
                dropSlot(d);
                continue;
            }
            if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                dropSlot(d);
                continue;
            }
            if (ev->len == 0) continue;
            std::string dos = dosNameOfHost(ev->name);
            for (const HeldDir &h : held)
                if (h.used && h.parentWd == ev->wd && h.path.back() == dos) {
                    releaseHeld();
                    break;
                }
            if (ev->mask & (IN_CREATE | IN_MOVED_TO)) addName(d, ev->name);
            if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) removeName(d, ev->name);
        }
        // Room left for another notice of the longest name: the queue was
        // empty, and a further read would only say so.
        if (size_t(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buf) return;
    }
}

// Whether the directory st describes has been looked into often enough to
// be worth keeping. A run that touches a directory once or twice reads it
// each time instead: the kernel makes the process that closes its last
// change notice wait for a grace period, up to tens of milliseconds, which
// a short run would pay at its end.
bool worthKeeping(const struct stat &st) {
    const int RECENT = 16, USES = 3;
    static struct {
        dev_t dev;
        ino_t ino;
        int uses;
    } recent[RECENT];
    static int next = 0;
    for (auto &r : recent)
        if (r.uses > 0 && r.dev == st.st_dev && r.ino == st.st_ino) return ++r.uses >= USES;
    recent[next] = {st.st_dev, st.st_ino, 1};
    next = (next + 1) % RECENT;
    return USES <= 1;
}

// Keeps the names of the directory in a slot, watched; null when they are
// not kept (not yet worth it, or the directory cannot be watched: *err then
// 0) or cannot be read (*err set).
CachedDir *cacheDirectory(int dirFd, const struct stat &st, int *err) {
    *err = 0;
    if (notifyFd < 0 && !worthKeeping(st)) return nullptr;
    if (!localFileSystem(dirFd) || !ensureNotify()) return nullptr;
    CachedDir *slot = &dirs[0];
    for (CachedDir &d : dirs) {
        if (!d.used) {
            slot = &d;
            break;
        }
        if (d.lastUse < slot->lastUse) slot = &d;
    }
    dropSlot(slot);
    // Watched before it is read, so that no change between the two is lost.
    char path[48];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", dirFd);
    int wd = inotify_add_watch(notifyFd, path, WATCH_MASK);
    if (wd < 0) return nullptr;
    if (CachedDir *other = slotOfWatch(wd)) dropSlot(other); // cannot be: one slot an inode
    applyNotices(true);
    slot->used = true;
    slot->dev = st.st_dev;
    slot->ino = st.st_ino;
    slot->wd = wd;
    *err = readNames(dirFd, [&](const char *name) { addName(slot, name); });
    if (*err) {
        dropSlot(slot);
        return nullptr;
    }
    return slot;
}

CachedDir *findSlot(const struct stat &st) {
    applyNotices();
    for (CachedDir &c : dirs)
        if (c.used && c.dev == st.st_dev && c.ino == st.st_ino) return &c;
    return nullptr;
}

} // namespace

long cachedEntryCount(const struct stat &st) {
    CachedDir *d = findSlot(st);
    return d ? long(d->entries) : -1;
}

void dirCacheNewCall() {
    callCount++;
    readThisCall.used = false;
    if (!retired.empty()) closeRetired();
}

namespace {

// The state of an open directory: as held, or from the kernel. 0 or an errno.
int directoryState(int dirFd, struct stat *st) {
    for (const HeldDir &h : held)
        if (h.used && h.fd == dirFd) {
            *st = h.st;
            return 0;
        }
    return fstat(dirFd, st) == 0 ? 0 : errno;
}

} // namespace

int heldDirectory(int drive, const std::vector<std::string> &path) {
    applyNotices();
    for (const HeldDir &h : held)
        if (h.used && h.drive == drive && h.path == path) return h.fd;
    return -1;
}

int watchParent(int parentFd) {
    struct stat parent;
    if (directoryState(parentFd, &parent) != 0) return -1;
    CachedDir *p = findSlot(parent);
    if (p == nullptr) {
        int err = 0;
        p = cacheDirectory(parentFd, parent, &err);
        if (p == nullptr) return -1; // not watched: nothing would keep a child exact
    }
    p->lastUse = ++useClock;
    return p->wd;
}

bool holdDirectory(int drive, const std::vector<std::string> &path, int parentWd, int fd) {
    struct stat st;
    if (path.empty() || !slotOfWatch(parentWd) || fstat(fd, &st) != 0) return false;
    HeldDir &h = held[heldNext];
    heldNext = (heldNext + 1) % HELD_SLOTS;
    if (h.used) retired.push_back(h.fd);
    h = HeldDir{true, drive, path, fd, parentWd, st};
    return true;
}

void releaseHeldDirectories() {
    releaseHeld();
}

int hostSpellings(int dirFd, const std::string &dosName, std::vector<std::string> *out) {
    out->clear();
    struct stat st;
    int err = directoryState(dirFd, &st);
    if (err) return err;
    CachedDir *d = findSlot(st);
    if (d == nullptr) {
        d = cacheDirectory(dirFd, st, &err);
        if (err) return err;
    }
    if (d == nullptr) {
        // Not kept: the names are read now, once for the rest of this
        // call, which may look up several names in the directory.
        CachedDir &once = readThisCall;
        if (!(once.used && once.dev == st.st_dev && once.ino == st.st_ino &&
              once.lastUse == callCount)) {
            once = CachedDir{};
            err = readNames(dirFd, [&](const char *name) { addName(&once, name); });
            if (err) {
                once = CachedDir{};
                return err;
            }
            once.used = true;
            once.dev = st.st_dev;
            once.ino = st.st_ino;
            once.lastUse = callCount;
        }
        d = &once;
    }
    if (d != &readThisCall) d->lastUse = ++useClock;
    auto it = d->spellings.find(dosName);
    if (it != d->spellings.end()) out->assign(it->second.begin(), it->second.end());
    return 0;
}

void dirCacheReset() {
    dropAll();
    readThisCall = CachedDir{};
    releaseHeld();
    closeRetired();
    if (notifyFd >= 0) close(notifyFd);
    notifyFd = -1;
    notifyUnavailable = false;
    useClock = 0;
}

} // namespace vpc::dosimpl

void vpc::useChangeNotices(bool on) {
    dosimpl::usePathWatch(on);
    dosimpl::noticesWanted = on;
    if (!on) dosimpl::dirCacheReset();
}
