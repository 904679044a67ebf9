// Child processes: fork, exec and a wait bounded by a deadline, the output
// read through pipes while the child runs.
#include "testkit/child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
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
    if (options.output != ChildOutput::inherit) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(outFd >= 0 ? outFd : null, 1);
        dup2(errFd >= 0 ? errFd : null, 2);
    }
    for (const std::string &e : options.env)
        putenv(strdup(e.c_str()));
    if (setup) setup();
    execArgv(argv);
}

// Reads both pipes until they close or the deadline passes; false when it
// passed or the pipes could not be watched (the output is not whole then).
bool readOutput(int outFd, int errFd, int64_t deadline, ChildResult *r) {
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        int64_t now = monotonicMs();
        if (deadline > 0 && now >= deadline) return false;
        struct pollfd pfds[2] = {{outOpen ? outFd : -1, POLLIN, 0},
                                 {errOpen ? errFd : -1, POLLIN, 0}};
        int wait = deadline > 0 ? int(deadline - now) : -1;
        if (poll(pfds, 2, wait) < 0 && errno != EINTR) return false;
        char buf[4096];
        for (int i = 0; i < 2; i++) {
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

// Waits for pid, killing it at the deadline; false when it was killed.
bool waitChild(pid_t pid, int64_t deadline, int *status) {
    for (;;) {
        pid_t got = waitpid(pid, status, deadline > 0 ? WNOHANG : 0);
        if (got == pid) return true;
        if (got < 0 && errno != EINTR) return false;
        if (deadline > 0 && monotonicMs() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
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

void execArgv(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void takeWaitStatus(int waitStatus, int *status, int *signal) {
    *signal = WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0;
    *status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + *signal;
}

ChildResult runChild(const std::vector<std::string> &argv, const ChildOptions &options,
                     const std::function<void()> &setup) {
    ChildResult r;
    bool capture = options.output == ChildOutput::capture;
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    if (capture && (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)) {
        closePipe(outPipe);
        return r;
    }
    pid_t pid = fork();
    if (pid < 0) {
        closePipe(outPipe);
        closePipe(errPipe);
        return r;
    }
    if (pid == 0) execChild(argv, options, setup, outPipe[1], errPipe[1]);
    int64_t deadline = options.timeoutMs > 0 ? monotonicMs() + options.timeoutMs : 0;
    bool inTime = true;
    if (capture) {
        close(outPipe[1]);
        close(errPipe[1]);
        inTime = readOutput(outPipe[0], errPipe[0], deadline, &r);
        if (!inTime) kill(pid, SIGKILL);
        close(outPipe[0]);
        close(errPipe[0]);
    }
    int status = 0;
    if (!waitChild(pid, inTime ? deadline : 0, &status) || !inTime) return r;
    takeWaitStatus(status, &r.status, &r.signal);
    return r;
}

} // namespace testkit
