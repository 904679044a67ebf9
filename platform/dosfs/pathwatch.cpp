// CD-ROM paths under watch: change notices on every directory of a path and
// on the disc's root, and the mount table, both polled through an io_uring
// ring whose completions the kernel posts in this process's memory. Where
// the ring, the notices or the mount table cannot be had, nothing is
// watched and every call looks at its path.
#include <fcntl.h>
#include <liburing.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/pathwatch.h"

namespace vpc::dosimpl {

namespace {

// A path looked at this often is worth watching: a short run (an
// installation of one file looks a few times) pays neither for setting up
// the watch nor for the kernel retiring its notices at the end.
const int WATCH_FROM_LOOK = 16;
// Entries made, removed and renamed, and the directory itself going. Not
// attribute changes: watching those makes the kernel mark every child of
// the directory it has in memory, milliseconds for a /tmp, at each watch.
const uint32_t WATCH_MASK = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                            IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
const uint64_t NOTICES = 1, MOUNTS = 2; // what a completion is for

// One watched directory of a drive's path: child is the next name on the
// path, empty for the disc's root itself.
struct Watched {
    int wd;
    int drive;
    std::string child;
};

struct DriveWatch {
    bool watched = false;
    int looks = 0;
    int begun = 0;     // watches begun since the reset
    struct stat st {}; // what the look before the watch began found
};

bool wanted = true;
bool unavailable = false; // the ring or the notices could not be had
bool running = false;
struct io_uring ring;
int notifyFd = -1;
int mountsFd = -1;
std::vector<Watched> watches;
DriveWatch driveWatches[DRIVE_COUNT];

bool samePlace(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool watchedElsewhere(int wd, int drive) {
    for (const Watched &w : watches)
        if (w.wd == wd && w.drive != drive) return true;
    return false;
}

// Ends drive's watch; a directory another drive's path also passes through
// (one watch for both) stays watched.
void unwatch(int drive) {
    driveWatches[drive].watched = false;
    std::vector<Watched> kept;
    for (const Watched &w : watches) {
        if (w.drive != drive)
            kept.push_back(w);
        else if (!watchedElsewhere(w.wd, drive) && notifyFd >= 0)
            inotify_rm_watch(notifyFd, w.wd);
    }
    watches.swap(kept);
}

void unwatchAll() {
    for (int d = 0; d < DRIVE_COUNT; d++)
        if (driveWatches[d].watched) unwatch(d);
    watches.clear();
}

// Closes the ring and the notices; whatever was watched is looked at again.
void stop() {
    for (DriveWatch &w : driveWatches)
        w.watched = false;
    watches.clear();
    if (running) io_uring_queue_exit(&ring);
    running = false;
    if (notifyFd >= 0) close(notifyFd);
    if (mountsFd >= 0) close(mountsFd);
    notifyFd = mountsFd = -1;
}

bool armPoll(int fd, unsigned events, uint64_t what) {
    struct io_uring_sqe *sqe = io_uring_get_sqe(&ring);
    if (!sqe) return false;
    io_uring_prep_poll_add(sqe, fd, events);
    io_uring_sqe_set_data64(sqe, what);
    return true;
}

bool start() {
    if (running) return true;
    if (unavailable || !wanted) return false;
    static bool forkHandled = false;
    if (!forkHandled) {
        // A fork shares the ring and the queue of notices with the child,
        // and each would take completions and notices the other needs: both
        // start afresh.
        pthread_atfork(nullptr, stop, stop);
        forkHandled = true;
    }
    // No flags: a completion is posted as the change happens, not when
    // this process next enters the kernel.
    if (io_uring_queue_init(4, &ring, 0) != 0) {
        unavailable = true;
        return false;
    }
    running = true;
    notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    mountsFd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (notifyFd < 0 || mountsFd < 0 || !armPoll(notifyFd, POLLIN, NOTICES) ||
        !armPoll(mountsFd, POLLPRI, MOUNTS) || io_uring_submit(&ring) != 2) {
        stop();
        unavailable = true;
        return false;
    }
    return true;
}

// Whether notice ev on the watched directory w may change what a look at
// w's drive path finds.
bool concerns(const Watched &w, const struct inotify_event &ev) {
    if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) return true;
    if (ev.len == 0 || w.child.empty()) return true; // an entry of the disc's root
    return w.child == ev.name;
}

void readNotices() {
    alignas(struct inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = read(notifyFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (char *p = buf; p < buf + n;) {
            const inotify_event *ev = reinterpret_cast<const inotify_event *>(p);
            p += sizeof(inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                unwatchAll();
                continue;
            }
            for (size_t i = 0; i < watches.size(); i++)
                if (watches[i].wd == ev->wd && concerns(watches[i], *ev)) {
                    unwatch(watches[i].drive);
                    i = size_t(-1); // the list changed: from its start again
                }
        }
    }
}

// Takes what the kernel has posted; false when the ring stopped working.
bool takeCompletions() {
    struct io_uring_cqe *cqe;
    bool rearm = false;
    while (io_uring_peek_cqe(&ring, &cqe) == 0) {
        uint64_t what = io_uring_cqe_get_data64(cqe);
        int res = cqe->res;
        io_uring_cqe_seen(&ring, cqe);
        if (res < 0) return false;
        if (what == NOTICES) {
            readNotices();
            if (!armPoll(notifyFd, POLLIN, NOTICES)) return false;
        } else {
            unwatchAll(); // a mount anywhere may lie on a path
            if (!armPoll(mountsFd, POLLPRI, MOUNTS)) return false;
        }
        rearm = true;
    }
    return !rearm || io_uring_submit(&ring) > 0;
}

} // namespace

bool pathUnchanged(int drive, struct stat *st) {
    DriveWatch &w = driveWatches[drive];
    if (!w.watched) return false;
    if (io_uring_cq_ready(&ring) > 0 && !takeCompletions()) {
        stop();
        unavailable = true;
        return false;
    }
    if (!w.watched) return false;
    *st = w.st;
    return true;
}

void pathLooked(int drive, const struct stat &st) {
    DriveWatch &w = driveWatches[drive];
    if (w.watched || drives[drive].kind != DriveKind::CdRom || ++w.looks < WATCH_FROM_LOOK ||
        !start())
        return;
    // A watch that cannot be made now (no watches left, the path changing
    // meanwhile) is tried again after as many looks again, not at each.
    auto giveUp = [&] {
        unwatch(drive);
        w.looks = 0;
    };
    // Each directory from / down, then the root: a change to one already
    // watched is noticed, one to the rest is seen by the watch made after
    // it; the look after the last one closes the gap since st was found.
    const std::string &path = drives[drive].hostDir;
    if (path.size() < 2 || path[0] != '/') return giveUp();
    std::string dir = "/";
    size_t at = 1;
    for (;;) {
        size_t slash = path.find('/', at);
        std::string child = path.substr(at, slash == std::string::npos ? slash : slash - at);
        int wd = inotify_add_watch(notifyFd, dir.c_str(), WATCH_MASK);
        if (wd < 0) return giveUp();
        watches.push_back({wd, drive, child});
        dir = path.substr(0, slash);
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    int wd = inotify_add_watch(notifyFd, path.c_str(), WATCH_MASK);
    if (wd < 0) return giveUp();
    watches.push_back({wd, drive, ""});
    struct stat now;
    if (lstat(path.c_str(), &now) != 0 || !samePlace(now, st)) return giveUp();
    w.watched = true;
    w.begun++;
    w.st = st;
}

void forgetPathWatch(int drive) {
    if (driveWatches[drive].watched) unwatch(drive);
    driveWatches[drive].looks = 0;
}

void pathWatchReset() {
    stop();
    for (DriveWatch &w : driveWatches)
        w = DriveWatch{};
    unavailable = false;
}

void usePathWatch(bool on) {
    wanted = on;
    if (!on) pathWatchReset();
}

bool pathWatched(int drive) {
    return driveWatches[drive].watched;
}

int pathWatchesBegun(int drive) {
    return driveWatches[drive].begun;
}

} // namespace vpc::dosimpl
