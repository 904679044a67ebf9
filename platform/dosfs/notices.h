// The change notices of the DOS file service (inside the service): the one
// owner of the kernel's notices (inotify), with one descriptor, one mask
// (entries made, removed or renamed; the directory itself removed or
// moved), read at most once a DOS call. A subscriber (the kept names of
// directories) watches directories through it and is told every notice,
// and that all were lost: when the queue overflowed, after a fork (both
// processes start afresh, since they would share one queue and each miss
// what the other read) and at a reset. Directories are watched only on
// local file systems, whose every change reaches this machine's notices.
#ifndef PLATFORM_DOSFS_NOTICES_H
#define PLATFORM_DOSFS_NOTICES_H

#include <cstdint>

namespace vpc::dosimpl {

struct Notice {
    int wd;           // the watch it concerns
    uint32_t mask;    // inotify's IN_ bits
    const char *name; // the entry, or null for the directory itself
};

struct NoticeSubscriber {
    void (*notice)(const Notice &n);
    void (*lost)(); // every watch is gone, and notices may have been missed
};
// Adds s (once, however often it is given).
void subscribeNotices(const NoticeSubscriber &s);

// Watches the open directory dirFd: the watch, or -1 when it cannot be
// watched (notices turned off or refused, not a local file system).
int watchDirectory(int dirFd);
void unwatchDirectory(int wd);
// Tells the subscribers every notice that has come in: once a call (see
// noticesNewCall), or at once when forced.
void takeNotices(bool force = false);
// A new DOS call (or a retry after a critical error): notices are read
// again at the next takeNotices.
void noticesNewCall();
// Whether notices are wanted at all (on unless turned off); a descriptor
// already open stays until the reset that turning them off makes.
void wantNotices(bool on);
// Closes the descriptor and tells the subscribers all is lost.
void noticesReset();

} // namespace vpc::dosimpl

#endif
