// Child processes: fork, then exec or a function, and a wait bounded by a
// deadline, the output read through pipes while the child runs.
#include "testkit/child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testkit {

namespace {

// In the child: the descriptors the options ask for, the environment, exec.
[[noreturn]] void execChild(const std::vector<std::string> &argv, const ChildOptions &options,
                            const std::function<void()> &setup, int outFd, int errFd) {
    // The caller makes no pipes in this mode, so the options' descriptors take the place of the
    // pipe ends; one left at -1 falls through to /dev/null below.
    if (options.output == ChildOutput::discard) {
        outFd = options.outFd;
        errFd = options.errFd;
    }
    if (options.output != ChildOutput::inherit) {
        int null = open("/dev/null", O_RDWR);
        // A descriptor made by dup2 does not carry the close-on-exec flag, so 0, 1 and 2 survive
        // the exec while the pipe ends they were copied from close.
        dup2(null, 0);
        dup2(outFd >= 0 ? outFd : null, 1);
        dup2(errFd >= 0 ? errFd : null, 2);
    }
    // putenv keeps the pointer it is given, so each entry needs a copy of its own that is never
    // freed.
    for (const std::string &e : options.env)
        putenv(strdup(e.c_str()));
    if (setup) setup();
    execArgv(argv);
}

// Reads both pipes until they close or the deadline passes; false when it
// passed or the pipes could not be watched (the output is not whole then).
bool readOutput(int outFd, int errFd, int64_t deadline, ChildResult *r) {
    // Both pipes are watched together: reading one to its end first could leave the child blocked
    // on the other once that is full.
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        int64_t now = monotonicMs();
        if (deadline > 0 && now >= deadline) return false;
        // poll skips an entry whose descriptor is negative, so a pipe that has closed no longer
        // wakes the loop.
        struct pollfd pfds[2] = {{outOpen ? outFd : -1, POLLIN, 0},
                                 {errOpen ? errFd : -1, POLLIN, 0}};
        // The time left, worked out anew each round: with a deadline of 5000 and now at 4200, poll
        // waits at most 800 ms; -1 waits without limit.
        int wait = deadline > 0 ? int(deadline - now) : -1;
        if (poll(pfds, 2, wait) < 0 && errno != EINTR) return false;
        char buf[4096];
        for (int i = 0; i < 2; i++) {
            // A closed pipe with nothing left in it may report POLLHUP alone; the read then
            // returns 0, which marks it closed.
            if (!(pfds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(pfds[i].fd, buf, sizeof buf);
            if (n > 0)
                (i == 0 ? r->out : r->err).append(buf, size_t(n));
            else
                (i == 0 ? outOpen : errOpen) = false;
        }
    }
    return true;
}

// Waits for pid until the deadline (0: none); false when it had not
// ended by then.
bool waitChild(pid_t pid, int64_t deadline, int *status) {
    for (;;) {
        // With a deadline the call must not block, so the loop asks again about every millisecond;
        // without one, waitpid itself sleeps until the child ends.
        pid_t got = waitpid(pid, status, deadline > 0 ? WNOHANG : 0);
        if (got == pid) return true;
        if (got < 0 && errno != EINTR) return false;
        // Tested after waitpid, so a child that has already ended is reaped even when the deadline
        // has just passed.
        if (deadline > 0 && monotonicMs() >= deadline) return false;
        if (got == 0) usleep(1000);
    }
}

// Closes both ends of a pipe that was made.
void closePipe(const int fds[2]) {
    for (int i = 0; i < 2; i++)
        if (fds[i] >= 0) close(fds[i]);
}

} // namespace

int64_t monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The pointers borrow the strings of argv, which must stay unchanged until the exec. execvp
// returns only on failure; _exit then leaves without running the exit handlers or flushing the
// stdio buffers inherited from the parent.
void execArgv(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// An exit with 3 gives status 3 and signal 0; an end by signal 9 gives status 137 and signal 9.
// The signal is stored first because the status is built from it.
void takeWaitStatus(int waitStatus, int *status, int *signal) {
    *signal = WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0;
    *status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + *signal;
}

Child::Child(const std::vector<std::string> &argv, const ChildOptions &options,
             const std::function<void()> &setup) {
    bool capture = options.output == ChildOutput::capture;
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    // Close-on-exec keeps these ends out of other programs started meanwhile, where an open write
    // end would hold back the end of the output. On failure pid_ stays -1, so started() is false.
    if (capture && (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)) {
        closePipe(outPipe);
        return;
    }
    pid_ = fork();
    if (pid_ < 0) {
        closePipe(outPipe);
        closePipe(errPipe);
        return;
    }
    if (pid_ == 0) execChild(argv, options, setup, outPipe[1], errPipe[1]);
    if (capture) {
        // The parent must drop its write ends, or its reads would never see the end of the pipes.
        close(outPipe[1]);
        close(errPipe[1]);
        outPipe_ = outPipe[0];
        errPipe_ = errPipe[0];
    }
}

Child::Child(const std::function<int()> &fn) {
    // Text still buffered at the fork would exist in both processes and be written twice.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        int status = 127;
        try {
            status = fn();
        } catch (...) {
            status = 126;
        }
        std::fflush(nullptr);
        // Skips the exit handlers and static destructors copied from the parent, which is why the
        // streams are flushed by hand just before.
        _exit(status);
    }
}

Child::~Child() {
    kill();
    closePipes();
}

void Child::closePipes() {
    for (int *fd : {&outPipe_, &errPipe_})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

// One deadline covers both the reading and the reaping. After false the child is left running and
// the output read so far stays in result_, so the caller may wait again or call kill.
bool Child::wait(int timeoutMs) {
    if (ended_) return true;
    if (pid_ <= 0) return false;
    int64_t deadline = timeoutMs > 0 ? monotonicMs() + timeoutMs : 0;
    // Output comes before waitpid, since a child blocked on a full pipe would never end.
    if (outPipe_ >= 0) {
        if (!readOutput(outPipe_, errPipe_, deadline, &result_)) return false;
        closePipes();
    }
    int status = 0;
    if (!waitChild(pid_, deadline, &status)) return false;
    ended_ = true;
    takeWaitStatus(status, &result_.status, &result_.signal);
    return true;
}

void Child::kill() {
    // A pid of 0 or -1 would make the system's kill signal a whole group of processes, and a
    // reaped pid may already belong to another process.
    if (pid_ <= 0 || ended_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    // Set to -1 rather than 137, so a child killed here differs from one that a signal ended by
    // itself.
    result_.status = -1;
    result_.signal = 0;
}

ChildResult runChild(const std::vector<std::string> &argv, const ChildOptions &options,
                     const std::function<void()> &setup) {
    Child child(argv, options, setup);
    // Output captured before the timeout remains in the result of a killed child.
    if (child.started() && !child.wait(options.timeoutMs)) child.kill();
    return child.result();
}

int runInChild(const std::function<int()> &fn) {
    Child child(fn);
    if (!child.started()) return -1;
    child.wait();
    return child.result().status;
}

} // namespace testkit
