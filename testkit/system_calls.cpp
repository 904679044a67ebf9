// A child traced through ptrace: stopped at every system call's entry and
// exit, the entry's number and arguments kept.
#include "testkit/system_calls.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "testkit/child.h"

namespace testkit {

namespace {

// The entry of a system call the tracee pid is stopped at: false when it
// is stopped at an exit.
bool entryOf(pid_t pid, SystemCall *call) {
    __ptrace_syscall_info info;
    std::memset(&info, 0, sizeof info);
    void *size = reinterpret_cast<void *>(sizeof info);
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, size, &info) <= 0 ||
        info.op != PTRACE_SYSCALL_INFO_ENTRY)
        return false;
    call->number = long(info.entry.nr);
    for (int i = 0; i < 6; i++)
        call->args[i] = info.entry.args[i];
    return true;
}

int waitFor(pid_t pid, int *st) {
    for (;;) {
        pid_t got = waitpid(pid, st, __WALL);
        if (got >= 0 || errno != EINTR) return got;
    }
}

} // namespace

TracedRun traceChild(const std::function<void()> &body) {
    TracedRun run;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
        raise(SIGSTOP); // for the tracer to set its options
        body();
        _exit(0);
    }
    int st = 0;
    if (waitFor(child, &st) != child) return run;
    if (!WIFSTOPPED(st)) {
        takeWaitStatus(st, &run.status, &st);
        return run; // 126: ptrace refused
    }
    long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL;
    if (ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void *>(options)) != 0) {
        kill(child, SIGKILL);
        waitFor(child, &st);
        return run;
    }
    run.traced = true;
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void *>(long(signal))) != 0)
            break;
        signal = 0;
        if (waitFor(child, &st) != child) break;
        if (WIFEXITED(st) || WIFSIGNALED(st)) {
            int sig = 0;
            takeWaitStatus(st, &run.status, &sig);
            break;
        }
        if (!WIFSTOPPED(st)) continue;
        SystemCall call;
        if (WSTOPSIG(st) == (SIGTRAP | 0x80)) {
            if (entryOf(child, &call)) run.calls.push_back(call);
        } else if (WSTOPSIG(st) != SIGTRAP) {
            signal = WSTOPSIG(st); // a signal for the child, passed on
        }
    }
    return run;
}

TracedRun traceCommand(const std::vector<std::string> &argv) {
    TracedRun run = traceChild([&] { execArgv(argv); });
    for (size_t i = 0; i < run.calls.size(); i++)
        if (run.calls[i].number == SYS_execve) {
            run.calls.erase(run.calls.begin(), run.calls.begin() + long(i) + 1);
            break;
        }
    return run;
}

} // namespace testkit
