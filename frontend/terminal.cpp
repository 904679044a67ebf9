// Terminal modes and the signals that must put them back.
#include "frontend/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frontend/end_signals.h"
#include "platform/dosfs/drives.h"

namespace frontend::terminal {

namespace {

const int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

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
volatile sig_atomic_t writing = 0;
volatile sig_atomic_t pendingDeath = 0; // a signal number
volatile sig_atomic_t pendingStop = 0;
volatile sig_atomic_t resizedFlag = 0;
volatile sig_atomic_t continuedFlag = 0;

// Only async-signal-safe calls from here to the handlers.
void writeRaw(const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(out, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            struct pollfd pfd = {out, POLLOUT, 0};
            if (poll(&pfd, 1, 1000) <= 0) return;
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

// Gives the terminal back, stops, and takes it again when continued.
void suspend() {
    int savedErrno = errno;
    bool was = isActive;
    restoreModes();
    setHandler(SIGTSTP, SIG_DFL);
    unblock(SIGTSTP);
    raise(SIGTSTP);
    // Continued.
    setHandler(SIGTSTP, onStop);
    if (was) takeModesAgain();
    continuedFlag = 1;
    wake();
    errno = savedErrno;
}

void onTerminate(int sig) {
    if (writing) {
        pendingDeath = sig;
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

void onContinue(int) {
    continuedFlag = 1;
    wake();
}

void onResize(int) {
    resizedFlag = 1;
    wake();
}

void installHandlers() {
    endsignals::forEachTerminating([](int sig) { setHandler(sig, onTerminate); });
    for (int sig : crashSignals)
        setHandler(sig, onCrash);
    setHandler(SIGTSTP, onStop);
    setHandler(SIGCONT, onContinue);
    setHandler(SIGWINCH, onResize);
    handlersInstalled = true;
}

void removeHandlers() {
    if (!handlersInstalled) return;
    endsignals::forEachTerminating([](int sig) { setHandler(sig, SIG_DFL); });
    for (int sig : crashSignals)
        setHandler(sig, SIG_DFL);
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
    writeRaw(enterBytes.data(), enterBytes.size());
    return true;
}

void leave() {
    // No handler may cut the restoring short; a signal that came meanwhile
    // takes its default effect afterwards.
    sigset_t all, before;
    sigfillset(&all);
    for (int sig : crashSignals)
        sigdelset(&all, sig);
    sigprocmask(SIG_BLOCK, &all, &before);
    restoreModes();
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

void catchTerminatingSignals() {
    endsignals::forEachTerminating([](int sig) { setHandler(sig, onTerminate); });
}

void write(const std::string &bytes) {
    writing = 1;
    writeRaw(bytes.data(), bytes.size());
    writing = 0;
    if (pendingDeath) dieBy(pendingDeath);
    if (pendingStop) {
        pendingStop = 0;
        suspend();
    }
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
    vpc::releaseReservedSpace(); // no copy half made keeps a reserve on the disk
    restoreModes();
    endsignals::dieBy(sig);
}

} // namespace frontend::terminal
