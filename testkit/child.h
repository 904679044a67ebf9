// Child processes for the tests, the fuzzers and the benchmarks: a command
// run to its end, its output shared, captured or thrown away, killed when
// it runs longer than it may.
#ifndef TESTKIT_CHILD_H
#define TESTKIT_CHILD_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testkit {

enum class ChildOutput {
    inherit, // stdin, stdout and stderr are this process's
    capture, // stdin from /dev/null; stdout and stderr into the result
    discard, // all three on /dev/null
};

struct ChildOptions {
    ChildOutput output = ChildOutput::inherit;
    std::vector<std::string> env; // "NAME=value" entries added to the child's environment
    int timeoutMs = 0;            // killed after this long; 0: waited for however long it takes
};

struct ChildResult {
    int status = -1; // exit status, 128 + signal; -1 when it could not start or was killed
    int signal = 0;  // the signal that ended it (WIFSIGNALED), else 0
    std::string out, err;
};

// Milliseconds of the monotonic clock, for deadlines.
int64_t monotonicMs();
// In a child after fork: execs argv (looked up on PATH), or ends with 127.
[[noreturn]] void execArgv(const std::vector<std::string> &argv);
// How a waited-for child ended, from waitpid's status: its exit status
// (128 + a signal) and the signal that ended it, else 0.
void takeWaitStatus(int waitStatus, int *status, int *signal);

// Runs argv (looked up on PATH) and waits for it to end; setup, when
// given, runs in the child just before exec (a resource limit).
ChildResult runChild(const std::vector<std::string> &argv, const ChildOptions &options = {},
                     const std::function<void()> &setup = {});

} // namespace testkit

#endif
