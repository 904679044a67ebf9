// Child processes for the tests, the fuzzers and the benchmarks, all
// started one way: a command, or a function in a forked copy of this
// process, its output shared, captured or thrown away; run to its end and
// killed when it runs longer than it may, or held while a test acts on it.
#ifndef TESTKIT_CHILD_H
#define TESTKIT_CHILD_H

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testkit {

enum class ChildOutput {
    inherit, // stdin, stdout and stderr are this process's
    capture, // stdin from /dev/null; stdout and stderr into the result
    discard, // all three on /dev/null, or stdout and stderr on outFd and errFd
};

struct ChildOptions {
    ChildOutput output = ChildOutput::inherit;
    std::vector<std::string> env; // "NAME=value" entries added to the child's environment
    int timeoutMs = 0;            // runChild: killed after this long; 0: no limit
    int outFd = -1, errFd = -1;   // discard: stdout and stderr here instead (-1: /dev/null)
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

// A child process, killed and reaped when it is dropped still running.
class Child {
  public:
    // Starts argv (looked up on PATH) with the options' output and
    // environment; setup, when given, runs in the child just before exec
    // (a resource limit, another user).
    Child(const std::vector<std::string> &argv, const ChildOptions &options = {},
          const std::function<void()> &setup = {});
    // Runs fn in a forked copy of this process, whose exit status is what
    // fn returns (126 when it throws).
    explicit Child(const std::function<int()> &fn);
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Waits at most timeoutMs (0: however long it takes) for its end,
    // reading captured output meanwhile; false when it had not ended by
    // then or its output could not be read.
    bool wait(int timeoutMs = 0);
    // Kills a child still running and reaps it; its status reads -1 then.
    void kill();
    // How it ended (status -1 until then), and its captured output.
    const ChildResult &result() const { return result_; }

  private:
    void closePipes();
    pid_t pid_ = -1;
    bool ended_ = false;
    int outPipe_ = -1, errPipe_ = -1; // the read ends of captured output
    ChildResult result_;
};

// Runs argv as Child does and waits for its end, at most the options'
// timeout: its result, status -1 when it could not start or was killed.
ChildResult runChild(const std::vector<std::string> &argv, const ChildOptions &options = {},
                     const std::function<void()> &setup = {});
// Runs fn as Child does and waits for its end: its exit status (128 + a
// signal), -1 when it could not start.
int runInChild(const std::function<int()> &fn);

} // namespace testkit

#endif
