// runChild when the host refuses it something: a pipe, a process, a poll.
// Each case runs in a forked copy of the test, whose limits it lowers, and
// that copy reports in one line what runChild gave back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "testkit/child.h"

namespace {

// Output captured, no time limit.
testkit::ChildOptions captured() {
    testkit::ChildOptions options;
    options.output = testkit::ChildOutput::capture;
    return options;
}

// The descriptors below 64 that are open, as "0 1 2 3".
std::string openFds() {
    std::string list;
    for (int fd = 0; fd < 64; fd++)
        if (fcntl(fd, F_GETFD) != -1) {
            if (!list.empty()) list += ' ';
            list += std::to_string(fd);
        }
    return list;
}

// Runs body in a forked copy of this process with only descriptors 0-2
// and 3 (where the report goes) open: its one line of report, or what
// went wrong with the copy.
std::string inCopy(const std::function<std::string()> &body) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        if (report[1] != 3) dup2(report[1], 3);
        fcntl(3, F_SETFD, FD_CLOEXEC); // the children runChild starts do not hold it
        for (int fd = 4; fd < 1024; fd++)
            close(fd);
        std::string line = body();
        ssize_t n = write(3, line.data(), line.size());
        _exit(n == ssize_t(line.size()) ? 0 : 1);
    }
    close(report[1]);
    std::string line;
    char buf[256];
    ssize_t n;
    while ((n = read(report[0], buf, sizeof buf)) > 0)
        line.append(buf, size_t(n));
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) line += " (the copy failed)";
    return line;
}

// A captured run the host refuses half way: whatever runChild made is
// closed again, and the run reads as one that could not start.
TEST(RunChild, ClosesWhatItMadeWhenTheHostRefuses) {
    const struct {
        const char *what;
        std::function<bool()> limit; // false when the limit cannot be set here
    } cases[] = {
        // Room for the first pipe only (descriptors 4 and 5).
        {"the second pipe",
         [] {
             struct rlimit rl = {6, 6};
             return setrlimit(RLIMIT_NOFILE, &rl) == 0;
         }},
        // No process more for this user; root has no such limit, so the
        // copy runs as nobody then.
        {"the fork",
         [] {
             if (geteuid() == 0 &&
                 (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                 return false;
             struct rlimit rl = {0, 0};
             return setrlimit(RLIMIT_NPROC, &rl) == 0;
         }},
    };
    std::string skipped;
    for (auto &c : cases) {
        auto limit = c.limit;
        std::string line = inCopy([limit] {
            if (!limit()) return std::string("no limit");
            std::string before = openFds();
            testkit::ChildResult r = testkit::runChild({"true"}, captured());
            return "status " + std::to_string(r.status) + ", open before: " + before +
                   ", after: " + openFds();
        });
        if (line == "no limit" || line.rfind("status 0,", 0) == 0) {
            skipped += std::string(skipped.empty() ? "" : ", ") + c.what;
            continue;
        }
        EXPECT_EQ(line, "status -1, open before: 0 1 2 3, after: 0 1 2 3") << c.what;
    }
    if (!skipped.empty()) GTEST_SKIP() << "the host cannot refuse " << skipped << " here";
}

// The pipes cannot be watched once the child has begun: it lowers its
// parent's descriptor limit below the two descriptors poll watches, and
// poll fails. The output is not known to be whole then, so the run fails,
// the child killed, instead of reading as a run that ended well with what
// came so far.
TEST(RunChild, APollThatFailsFailsTheRun) {
    std::string line = inCopy([] {
        testkit::ChildResult r =
            testkit::runChild({"sh", "-c", "echo begun; exec sleep 1"}, captured(), [] {
                struct rlimit rl;
                prlimit(getppid(), RLIMIT_NOFILE, nullptr, &rl);
                rl.rlim_cur = 1;
                prlimit(getppid(), RLIMIT_NOFILE, &rl, nullptr);
            });
        return "status " + std::to_string(r.status) + ", error output '" + r.err + "'";
    });
    EXPECT_EQ(line, "status -1, error output ''");
}

} // namespace
