// The signals that end keldinst, and the file removed and the space given
// back before it dies.
#include "frontend/process/end_signals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dosfs/drives.h"

namespace frontend::endsignals {

const int terminating[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2,
                           SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE, SIGIO,   SIGPWR,  SIGSTKFLT};
const size_t terminatingCount = sizeof terminating / sizeof terminating[0];
const int crash[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
const size_t crashCount = sizeof crash / sizeof crash[0];

namespace {

// Kept in a fixed buffer: a handler may read it at any time.
char doomedPath[PATH_MAX];
volatile sig_atomic_t doomed = 0;

} // namespace

sigset_t terminatingSet() {
    sigset_t set;
    sigemptyset(&set);
    forEachTerminating([&](int sig) { sigaddset(&set, sig); });
    return set;
}

void removeOnDeath(const std::string &path) {
    // No handler may see half a name.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    doomed = 0;
    if (!path.empty() && path.size() < sizeof doomedPath) {
        path.copy(doomedPath, path.size());
        doomedPath[path.size()] = '\0';
        doomed = 1;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void beforeDeath() {
    int savedErrno = errno;
    if (doomed) unlink(doomedPath);
    doomed = 0;
    vpc::releaseReservedSpace(); // no copy half made keeps a reserve on the disk
    errno = savedErrno;
}

void dieBy(int sig) {
    // No other terminating signal may cut the removal short.
    sigset_t mask = terminatingSet();
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    beforeDeath();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig); // for a signal whose default action does not end the program
}

} // namespace frontend::endsignals
