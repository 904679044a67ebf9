// keldinst on a pseudo-terminal that the test plays.
#include "tests/frontend/pty_run.h"

#include "testkit/child.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace fetest {

namespace {

// Runs the program as a child on the slave side of a pseudo-terminal and works the master side
// from the test. Output piles up in out_ through readSome, which waitFor, readUntilQuiet and
// finish call; reap collects the exit status once and keeps it in status_, where -1 means not
// collected yet. Nothing reads in the background, so what the program writes waits in the terminal
// until one of the reading methods is called.
uint64_t nowMs() {
    return uint64_t(testkit::monotonicMs());
}

} // namespace

PtyRun::PtyRun(const std::string &keldinst, const std::vector<std::string> &args,
               const ChildSetup &setup) {
    struct winsize ws = {25, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        std::vector<std::string> argv{keldinst};
        argv.insert(argv.end(), args.begin(), args.end());
        if (setup) setup();
        testkit::execArgv(argv);
    }
}

PtyRun::~PtyRun() {
    // Once reaped, the pid may belong to another process, so only a child not yet collected is
    // killed and waited for.
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

bool PtyRun::type(const std::string &bytes) {
    return write(master_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

bool PtyRun::waitFor(const std::string &text, size_t from, int timeoutMs) {
    uint64_t end = nowMs() + uint64_t(timeoutMs);
    // The search starts again at from after each read, so a text split between two reads is still
    // found.
    while (out_.find(text, from) == std::string::npos) {
        if (nowMs() >= end || !readSome(int(end - nowMs()))) return false;
    }
    return true;
}

void PtyRun::readUntilQuiet(int quietMs, int timeoutMs) {
    uint64_t end = nowMs() + uint64_t(timeoutMs);
    while (nowMs() < end && readSome(int(std::min<uint64_t>(uint64_t(quietMs), end - nowMs())))) {
    }
}

int PtyRun::finish(int timeoutMs) {
    uint64_t end = nowMs() + uint64_t(timeoutMs);
    while (nowMs() < end && readSome(int(end - nowMs()))) {
    }
    // The terminal can close a moment before the child can be waited for, so its end is polled
    // every 10 ms under the same deadline.
    while (!reap()) {
        if (nowMs() >= end) return -1;
        struct timespec ts = {0, 10000000};
        nanosleep(&ts, nullptr);
    }
    return status_;
}

bool PtyRun::endsUnread(int timeoutMs) {
    uint64_t end = nowMs() + uint64_t(timeoutMs);
    while (!reap()) {
        if (nowMs() >= end) return false;
        struct timespec ts = {0, 5000000};
        nanosleep(&ts, nullptr);
    }
    return true;
}

bool PtyRun::reap() {
    // A second waitpid for a collected child would fail and look like a program still running.
    if (status_ >= 0) return true;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
    testkit::takeWaitStatus(st, &status_, &signal_);
    return true;
}

bool PtyRun::resize(int rows, int cols) {
    struct winsize ws = {(unsigned short)rows, (unsigned short)cols, 0, 0};
    return ioctl(master_, TIOCSWINSZ, &ws) == 0;
}

bool PtyRun::modes(struct termios *t) const {
    // On Linux the master side reports the modes set on the slave side.
    return tcgetattr(master_, t) == 0;
}

bool PtyRun::readSome(int timeoutMs) {
    struct pollfd pfd = {master_, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false; // EIO: the program closed the terminal
    out_.append(buf, size_t(n));
    return true;
}

} // namespace fetest
