// The one inotify descriptor of the service: made on first use, read
// without blocking, given up after a fork in both processes.
#include <linux/magic.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/dosfs/notices.h"

namespace vpc::dosimpl {

namespace {

const uint32_t WATCH_MASK = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                            IN_MOVE_SELF | IN_ONLYDIR;
const int SUBSCRIBERS = 4;

struct NoticesState {
    int fd = -1;
    bool refused = false; // no inotify instance could be had
    bool wanted = true;
    bool takenThisCall = false; // the notices have been taken in this DOS call
    NoticeSubscriber subscribers[SUBSCRIBERS] = {};
    int subscriberCount = 0;
};
NoticesState state;
// The fork handler is the process's, set once and kept across resets.
bool forkHandlerSet = false;

// Local file systems, whose every change reaches this machine's notices.
// Not an overlay: a change made in one of its layers directly is never
// announced on the overlay.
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
    case 0x2011BAB0: // exFAT
    case 0x7366746E: // NTFS
        return true;
    default:
        return false;
    }
}

void tellLost() {
    for (int i = 0; i < state.subscriberCount; i++)
        state.subscribers[i].lost();
}

// Lets go of the descriptor without touching its watches (another process
// may share them), and tells the subscribers.
void giveUp() {
    if (state.fd >= 0) close(state.fd);
    state.fd = -1;
    tellLost();
}

bool ensureDescriptor() {
    if (state.fd >= 0) return true;
    if (state.refused || !state.wanted) return false;
    if (!forkHandlerSet) {
        pthread_atfork(nullptr, giveUp, giveUp);
        forkHandlerSet = true;
    }
    state.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state.fd < 0) state.refused = true;
    return state.fd >= 0;
}

} // namespace

void subscribeNotices(const NoticeSubscriber &s) {
    for (int i = 0; i < state.subscriberCount; i++)
        if (state.subscribers[i].notice == s.notice && state.subscribers[i].lost == s.lost) return;
    if (state.subscriberCount < SUBSCRIBERS) state.subscribers[state.subscriberCount++] = s;
}

int watchDirectory(int dirFd) {
    if (!localFileSystem(dirFd) || !ensureDescriptor()) return -1;
    char path[48];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", dirFd);
    return inotify_add_watch(state.fd, path, WATCH_MASK);
}

void unwatchDirectory(int wd) {
    if (wd >= 0 && state.fd >= 0) inotify_rm_watch(state.fd, wd);
}

void takeNotices(bool force) {
    if (state.fd < 0 || (!force && state.takenThisCall)) return;
    state.takenThisCall = true;
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = read(state.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // EAGAIN: nothing more
        for (char *p = buf; p < buf + n;) {
            const inotify_event *ev = reinterpret_cast<const inotify_event *>(p);
            p += sizeof(inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                tellLost(); // notices were lost: nothing kept can be trusted
                continue;
            }
            Notice notice{ev->wd, ev->mask, ev->len > 0 ? ev->name : nullptr};
            for (int i = 0; i < state.subscriberCount; i++)
                state.subscribers[i].notice(notice);
        }
        // Room left for another notice of the longest name: the queue was
        // empty, and a further read would only say so.
        if (size_t(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buf) return;
    }
}

void noticesNewCall() {
    state.takenThisCall = false;
}

void wantNotices(bool on) {
    state.wanted = on;
}

void noticesReset() {
    giveUp();
    state.refused = false;
    state.takenThisCall = false;
}

} // namespace vpc::dosimpl
