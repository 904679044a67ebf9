// The system calls of a child process, seen by tracing it (ptrace): for the
// tests that hold what a DOS call costs the host, and the benchmarks'
// counts, which the speed and the load of a machine do not change.
#ifndef TESTKIT_SYSTEM_CALLS_H
#define TESTKIT_SYSTEM_CALLS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testkit {

struct SystemCall {
    long number = -1; // SYS_...
    uint64_t args[6] = {};
};

struct TracedRun {
    bool traced = false; // false: the child could not be traced here (ptrace refused)
    int status = -1;     // exit status, 128 + signal
    // Every system call the child entered, in order. Processes and threads
    // it starts are not traced.
    std::vector<SystemCall> calls;
};

// Runs body in a forked child, traced from just after the fork to its end;
// body returning ends the child with status 0 (without exit handlers).
TracedRun traceChild(const std::function<void()> &body);
// Runs argv (looked up on PATH) traced: the calls from just after its exec.
TracedRun traceCommand(const std::vector<std::string> &argv);

} // namespace testkit

#endif
