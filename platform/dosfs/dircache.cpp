// The names in the directories the DOS file service looks entries up in.
// Finding one DOS name in a host directory means knowing every host name
// there, because names that differ only in case show as one DOS name; a
// full read of a directory of thousands of files for every open and create
// made an installation take quadratic time. The names of the last few
// directories are therefore kept, and the kernel's change notices
// (inotify, through the service's one owner of them) keep them exact:
// every entry created, deleted or renamed in a watched directory, by this
// process or any other, is applied before the next lookup. Where notices
// cannot be had (no inotify, or a file system whose changes may come from
// elsewhere, such as a network one), a directory is read again by every
// DOS call that looks a name up in it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dosfs/dircache.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/host_dir.h"
#include "platform/dosfs/names.h"
#include "platform/dosfs/notices.h"

namespace vpc::dosimpl {

namespace {

const int CACHE_SLOTS = 8;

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
// Directories looked into lately, and how often: see worthKeeping.
const int RECENT = 16;
struct RecentUse {
    dev_t dev = 0;
    ino_t ino = 0;
    int uses = 0;
};

struct DirCacheState {
    CachedDir dirs[CACHE_SLOTS];
    // The names of a directory not kept in a slot, read once for the
    // current DOS call. Its lastUse holds the number of the call that read
    // them (callCount), not a use clock.
    CachedDir unkeptDir;
    HeldDir held[HELD_SLOTS];
    int heldNext = 0;
    // Directories let go of during a call stay open to its end: the call
    // may still be using one it was handed.
    std::vector<int> retired;
    uint64_t useClock = 0;
    uint64_t callCount = 0; // DOS calls begun (and critical-error boxes left)
    RecentUse recent[RECENT];
    int recentNext = 0;
};
DirCacheState state;

void closeRetired() {
    for (int fd : state.retired)
        close(fd);
    state.retired.clear();
}

void releaseHeld() {
    for (HeldDir &h : state.held) {
        if (h.used) state.retired.push_back(h.fd);
        h = HeldDir{};
    }
}

void dropSlot(CachedDir *d) {
    if (!d->used) return;
    unwatchDirectory(d->wd);
    *d = CachedDir{};
    releaseHeld(); // a parent may be among them
}

// Whether the names of any directory are kept (under watch) now.
bool anyKept() {
    for (const CachedDir &d : state.dirs)
        if (d.used) return true;
    return false;
}

CachedDir *slotOfWatch(int wd) {
    for (CachedDir &d : state.dirs)
        if (d.used && d.wd == wd) return &d;
    return nullptr;
}

bool isDotName(const char *name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Both are idempotent, so that a notice of a change the read of the
// directory already saw does no harm. dos is the DOS name host shows.
void addName(CachedDir *d, const char *host, std::string dos) {
    if (isDotName(host)) return;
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

void addName(CachedDir *d, const char *host) {
    addName(d, host, dosNameOfHost(host));
}

void removeName(CachedDir *d, const char *host, const std::string &dos) {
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

// A change notice for a watched directory, applied to its names.
void onNotice(const Notice &n) {
    CachedDir *d = slotOfWatch(n.wd);
    if (d == nullptr) return;
    if (n.mask & IN_IGNORED) {
        d->wd = -1; // the watch is gone already
        dropSlot(d);
        return;
    }
    if (n.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        dropSlot(d);
        return;
    }
    if (n.name == nullptr) return;
    std::string dos = dosNameOfHost(n.name);
    for (const HeldDir &h : state.held)
        if (h.used && h.parentWd == n.wd && h.path.back() == dos) {
            releaseHeld();
            break;
        }
    if (n.mask & (IN_CREATE | IN_MOVED_TO)) addName(d, n.name, dos);
    if (n.mask & (IN_DELETE | IN_MOVED_FROM)) removeName(d, n.name, dos);
}

// Every watch is gone (the notices' descriptor given up) or notices were
// lost: nothing kept can be trusted.
void onLost() {
    for (CachedDir &d : state.dirs)
        d = CachedDir{};
    releaseHeld();
}

// Whether the directory st describes has been looked into often enough to
// be worth keeping. A run that touches a directory once or twice reads it
// each time instead: the kernel makes the process that closes its last
// change notice wait for a grace period, up to tens of milliseconds, which
// a short run would pay at its end.
bool worthKeeping(const struct stat &st) {
    const int USES = 3;
    for (RecentUse &r : state.recent)
        if (r.uses > 0 && r.dev == st.st_dev && r.ino == st.st_ino) return ++r.uses >= USES;
    state.recent[state.recentNext] = {st.st_dev, st.st_ino, 1};
    state.recentNext = (state.recentNext + 1) % RECENT;
    return USES <= 1;
}

// Keeps the names of the directory in a slot, watched; null when they are
// not kept (not yet worth it, or the directory cannot be watched: *err then
// 0) or cannot be read (*err set).
CachedDir *cacheDirectory(int dirFd, const struct stat &st, int *err) {
    *err = 0;
    if (!anyKept() && !worthKeeping(st)) return nullptr;
    CachedDir *slot = &state.dirs[0];
    for (CachedDir &d : state.dirs) {
        if (!d.used) {
            slot = &d;
            break;
        }
        if (d.lastUse < slot->lastUse) slot = &d;
    }
    dropSlot(slot);
    // Watched before it is read, so that no change between the two is lost.
    subscribeNotices(NoticeSubscriber{onNotice, onLost});
    int wd = watchDirectory(dirFd);
    if (wd < 0) return nullptr;
    if (CachedDir *other = slotOfWatch(wd)) dropSlot(other); // cannot be: one slot an inode
    takeNotices(true);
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
    takeNotices();
    for (CachedDir &c : state.dirs)
        if (c.used && c.dev == st.st_dev && c.ino == st.st_ino) return &c;
    return nullptr;
}

} // namespace

long cachedEntryCount(const struct stat &st) {
    CachedDir *d = findSlot(st);
    return d ? long(d->entries) : -1;
}

void dirCacheNewCall() {
    noticesNewCall();
    state.callCount++;
    state.unkeptDir.used = false;
    if (!state.retired.empty()) closeRetired();
}

namespace {

// The state of an open directory: as held, or from the kernel. 0 or an errno.
int directoryState(int dirFd, struct stat *st) {
    for (const HeldDir &h : state.held)
        if (h.used && h.fd == dirFd) {
            *st = h.st;
            return 0;
        }
    return fstat(dirFd, st) == 0 ? 0 : errno;
}

} // namespace

int heldDirectory(int drive, const std::vector<std::string> &path) {
    takeNotices();
    for (const HeldDir &h : state.held)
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
    p->lastUse = ++state.useClock;
    return p->wd;
}

namespace {

// Whether the directory path of drive lies below the one upper holds.
bool liesBelow(int drive, const std::vector<std::string> &path, const HeldDir &upper) {
    return upper.used && upper.drive == drive && path.size() > upper.path.size() &&
           std::equal(upper.path.begin(), upper.path.end(), path.begin());
}

} // namespace

bool holdDirectory(int drive, const std::vector<std::string> &path, int parentWd, int fd) {
    struct stat st;
    if (path.empty() || !slotOfWatch(parentWd) || fstat(fd, &st) != 0) return false;
    // A change of a held directory's name is heard of only through its own
    // parent, and only while it is held: the directories above one held
    // stay held as long as it is. So path takes the next slot in turn that
    // holds none of those above it, and the directory let go of for it
    // takes those below it along.
    int slot = -1;
    for (int i = 0; i < HELD_SLOTS && slot < 0; i++) {
        int at = (state.heldNext + i) % HELD_SLOTS;
        if (!liesBelow(drive, path, state.held[at])) slot = at;
    }
    if (slot < 0) return false;
    state.heldNext = (slot + 1) % HELD_SLOTS;
    HeldDir &h = state.held[slot];
    if (h.used) {
        for (HeldDir &below : state.held)
            if (below.used && liesBelow(below.drive, below.path, h)) {
                state.retired.push_back(below.fd);
                below = HeldDir{};
            }
        state.retired.push_back(h.fd);
    }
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
        CachedDir &once = state.unkeptDir;
        if (!(once.used && once.dev == st.st_dev && once.ino == st.st_ino &&
              once.lastUse == state.callCount)) {
            once = CachedDir{};
            err = readNames(dirFd, [&](const char *name) { addName(&once, name); });
            if (err) {
                once = CachedDir{};
                return err;
            }
            once.used = true;
            once.dev = st.st_dev;
            once.ino = st.st_ino;
            once.lastUse = state.callCount;
        }
        d = &once;
    }
    if (d != &state.unkeptDir) d->lastUse = ++state.useClock;
    auto it = d->spellings.find(dosName);
    if (it != d->spellings.end()) out->assign(it->second.begin(), it->second.end());
    return 0;
}

void dirCacheReset() {
    for (const CachedDir &d : state.dirs)
        if (d.used) unwatchDirectory(d.wd);
    releaseHeld();
    closeRetired();
    state = DirCacheState{};
}

} // namespace vpc::dosimpl

void vpc::useChangeNotices(bool on) {
    dosimpl::wantNotices(on);
    if (on) return;
    dosimpl::dirCacheReset();
    dosimpl::noticesReset();
}
