// Terminal modes and the signals that must put them back.
#include "frontend/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frontend/process/end_signals.h"

namespace frontend::terminal {

namespace {

// Once a terminating signal has come, the terminal is waited for no
// longer than this, counted from the signal: the program dies then even
// when nothing reads its terminal (a stalled network under ssh).
const long DEATH_WAIT_NS = 1000000000L;

int in = -1, out = -1;
struct termios saved, raw;
std::string enterBytes, leaveBytes;
int pipeFds[2] = {-1, -1};
bool handlersInstalled = false;
bool atexitRegistered = false;

// Kept in a fixed buffer: a signal handler may write it at any time.
char cursorReset[64];
volatile sig_atomic_t cursorResetLength = 0;

volatile sig_atomic_t isActive = 0;
volatile sig_atomic_t writing = 0;      // the terminal is being written
volatile sig_atomic_t pendingDeath = 0; // a signal number
volatile sig_atomic_t pendingStop = 0;
volatile sig_atomic_t resizedFlag = 0;
volatile sig_atomic_t continuedFlag = 0;
struct timespec deathDeadline; // set before pendingDeath
// The output's file status flags before the death made it non-blocking;
// -1 when they were not changed.
volatile sig_atomic_t flagsBeforeDeath = -1;

// Only async-signal-safe calls from here to the handlers.

// From the first terminating signal on, no write waits for the terminal
// past the deadline. The output is made non-blocking, so that a write
// under way (restarted after the handler) or about to start returns at
// once instead of waiting for a reader; its flags come back before the
// program dies.
void beginDeath(int sig) {
    if (pendingDeath) return;
    clock_gettime(CLOCK_MONOTONIC, &deathDeadline);
    long ns = deathDeadline.tv_nsec + DEATH_WAIT_NS;
    deathDeadline.tv_sec += ns / 1000000000L;
    deathDeadline.tv_nsec = ns % 1000000000L;
    pendingDeath = sig;
    if (out < 0) return;
    int flags = fcntl(out, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK) && fcntl(out, F_SETFL, flags | O_NONBLOCK) == 0)
        flagsBeforeDeath = flags;
}

void restoreFlags() {
    if (flagsBeforeDeath >= 0) fcntl(out, F_SETFL, int(flagsBeforeDeath));
    flagsBeforeDeath = -1;
}

// The time left until the death's deadline; false when none is.
bool timeLeft(struct timespec *left) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long ns = (long long)(deathDeadline.tv_sec - now.tv_sec) * 1000000000LL +
                   (deathDeadline.tv_nsec - now.tv_nsec);
    if (ns <= 0) return false;
    left->tv_sec = time_t(ns / 1000000000LL);
    left->tv_nsec = long(ns % 1000000000LL);
    return true;
}

// Waits until the terminal takes bytes again: as long as that takes, but
// once the program is on its way out only until the death's deadline.
// False when it stops waiting. The terminating signals are let in only
// while ppoll waits, so one that comes between the check of pendingDeath
// and the wait still cuts the wait short.
bool waitWritable() {
    sigset_t terminating = endsignals::terminatingSet(), before;
    sigprocmask(SIG_BLOCK, &terminating, &before);
    struct timespec left, *timeout = nullptr;
    bool waited = true;
    if (pendingDeath) {
        waited = timeLeft(&left);
        timeout = &left;
    }
    if (waited) {
        struct pollfd pfd = {out, POLLOUT, 0};
        if (ppoll(&pfd, 1, timeout, &before) > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)))
            waited = false; // the terminal is gone
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return waited;
}

// Writes every byte, however long a slow terminal takes to read them, and
// to a non-blocking terminal as to any other: the renderer counts on each
// byte it sent being shown. Stops when the terminal is gone, or, once a
// terminating signal has come, at the death's deadline.
void writeRaw(const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(out, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            if (!waitWritable()) return;
        } else {
            return; // the terminal is gone
        }
    }
}

void wake() {
    if (pipeFds[1] < 0) return;
    char b = 1;
    ssize_t r = ::write(pipeFds[1], &b, 1);
    (void)r;
}

void restoreModes() {
    if (!isActive) return;
    isActive = 0;
    writeRaw(leaveBytes.data(), leaveBytes.size());
    writeRaw(cursorReset, size_t(cursorResetLength));
    tcsetattr(in, TCSANOW, &saved);
}

void takeModesAgain() {
    tcsetattr(in, TCSANOW, &raw);
    writeRaw(enterBytes.data(), enterBytes.size());
    isActive = 1;
}

// While one handler runs, the terminating and stop signals wait, so that
// none cuts the restoring of the terminal short.
sigset_t handlerMask() {
    sigset_t set = endsignals::terminatingSet();
    sigaddset(&set, SIGTSTP);
    return set;
}

void setHandler(int sig, void (*fn)(int)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = fn;
    sa.sa_mask = handlerMask();
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void unblock(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void onStop(int);

// Runs fn, which writes to the terminal, with the terminating signals let
// in (a handler may have held them off, as the stop signal's does on its
// way back). One that comes meanwhile lets the write go on until the
// death's deadline, and the program dies of it afterwards.
template <typename F> void writingWith(F fn) {
    sigset_t terminating = endsignals::terminatingSet(), before;
    writing = 1;
    sigprocmask(SIG_UNBLOCK, &terminating, &before);
    fn();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    writing = 0;
    if (pendingDeath) dieBy(pendingDeath);
}

// Gives the terminal back, stops, and takes it again when continued.
void suspend() {
    int savedErrno = errno;
    bool was = isActive;
    writingWith(restoreModes);
    setHandler(SIGTSTP, SIG_DFL);
    unblock(SIGTSTP);
    raise(SIGTSTP);
    // Continued.
    setHandler(SIGTSTP, onStop);
    if (was) writingWith(takeModesAgain);
    continuedFlag = 1;
    wake();
    errno = savedErrno;
}

// If the terminal is being written, the write goes on until it ends or
// the death's deadline passes, so no control sequence is cut in half on a
// terminal that reads at all; the program then dies of the signal.
void onTerminate(int sig) {
    if (writing) {
        int savedErrno = errno;
        beginDeath(sig);
        errno = savedErrno;
        return;
    }
    dieBy(sig);
}

void onCrash(int sig) {
    dieBy(sig);
}

void onStop(int) {
    if (writing) {
        pendingStop = 1;
        return;
    }
    suspend();
}

// A stop signal that came while the terminal was written takes effect now.
void takePendingStop() {
    if (!pendingStop) return;
    pendingStop = 0;
    suspend();
}

void onContinue(int) {
    continuedFlag = 1;
    wake();
}

void onResize(int) {
    resizedFlag = 1;
    wake();
}

// The same handlers for the signals that end the program in either kind of
// run: with a terminal and without.
void installEndHandlers() {
    endsignals::forEachTerminating([](int sig) { setHandler(sig, onTerminate); });
    endsignals::forEachCrash([](int sig) { setHandler(sig, onCrash); });
}

void installHandlers() {
    installEndHandlers();
    setHandler(SIGTSTP, onStop);
    setHandler(SIGCONT, onContinue);
    setHandler(SIGWINCH, onResize);
    handlersInstalled = true;
}

void removeHandlers() {
    if (!handlersInstalled) return;
    endsignals::forEachTerminating([](int sig) { setHandler(sig, SIG_DFL); });
    endsignals::forEachCrash([](int sig) { setHandler(sig, SIG_DFL); });
    setHandler(SIGTSTP, SIG_DFL);
    setHandler(SIGCONT, SIG_DFL);
    setHandler(SIGWINCH, SIG_DFL);
    handlersInstalled = false;
}

void leaveAtExit() {
    leave();
}

} // namespace

bool enter(int inFd, int outFd, const std::string &enterSeq, const std::string &leaveSeq,
           std::string *error) {
    if (isActive) return true;
    in = inFd;
    out = outFd;
    if (tcgetattr(in, &saved) != 0) {
        *error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    raw = saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    enterBytes = enterSeq;
    leaveBytes = leaveSeq;
    if (pipeFds[0] < 0 && pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (!atexitRegistered) {
        std::atexit(leaveAtExit);
        atexitRegistered = true;
    }
    cursorResetLength = 0;
    resizedFlag = 0;
    continuedFlag = 0;
    pendingDeath = 0;
    pendingStop = 0;
    installHandlers();
    if (tcsetattr(in, TCSANOW, &raw) != 0) {
        *error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
        removeHandlers();
        return false;
    }
    isActive = 1;
    writingWith([] { writeRaw(enterBytes.data(), enterBytes.size()); });
    takePendingStop();
    return true;
}

void leave() {
    // No other handler may cut the restoring short (a stop waits), and a
    // signal that comes meanwhile takes its default effect afterwards. A
    // terminating signal is still let in while the restoring waits for the
    // terminal; the program then dies of it within the death's wait.
    sigset_t all, before;
    sigfillset(&all);
    endsignals::forEachCrash([&](int sig) { sigdelset(&all, sig); });
    sigprocmask(SIG_BLOCK, &all, &before);
    writingWith(restoreModes);
    removeHandlers();
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void setCursorReset(const std::string &bytes) {
    if (bytes.size() > sizeof cursorReset) return;
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    bytes.copy(cursorReset, bytes.size());
    cursorResetLength = sig_atomic_t(bytes.size());
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool active() {
    return isActive;
}

void catchEndingSignals() {
    installEndHandlers();
}

void write(const std::string &bytes) {
    writingWith([&] { writeRaw(bytes.data(), bytes.size()); });
    takePendingStop();
}

int wakeFd() {
    return pipeFds[0];
}

Events takeEvents() {
    char buf[64];
    while (pipeFds[0] >= 0 && ::read(pipeFds[0], buf, sizeof buf) > 0) {
    }
    Events e;
    e.resized = resizedFlag;
    e.continued = continuedFlag;
    resizedFlag = 0;
    continuedFlag = 0;
    if (e.continued && isActive) tcsetattr(in, TCSANOW, &raw); // after SIGSTOP, which we never see
    return e;
}

bool size(int *rows, int *cols) {
    struct winsize ws;
    if (ioctl(out, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    *rows = ws.ws_row;
    *cols = ws.ws_col;
    return true;
}

void dieBy(int sig) {
    // Called outside a handler too: no other signal may cut the restoring
    // short, and a SIGPIPE from a closed output only fails the write.
    sigset_t mask = handlerMask();
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    beginDeath(sig); // the terminal is waited for until the deadline at most
    endsignals::beforeDeath();
    restoreModes();
    restoreFlags();
    endsignals::dieBy(sig);
}

} // namespace frontend::terminal
