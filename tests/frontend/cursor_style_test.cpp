// The cursor style on the way out, with keldinst on a pseudo-terminal that
// this test plays: it reads every byte keldinst writes and answers the
// cursor style query as a terminal that knows its style does, or not at
// all. A style the program never changed is left alone; one it changed is
// put back as the terminal reported it, else by the terminal's reset.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/frontend/process.h"

namespace {

namespace fs = std::filesystem;

const char QUERY[] = "\033P$q q\033\\";
const char TERMS_PROMPT[] = "any other key will exit";

uint64_t nowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// keldinst on an 80x25 pseudo-terminal of type xterm-256color (Ss, Se).
class PtyRun {
  public:
    PtyRun(const std::string &keldinst, const std::vector<std::string> &args) {
        struct winsize ws = {25, 80, 0, 0};
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(keldinst.c_str()));
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~PtyRun() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }
    const std::string &output() const { return out_; }
    void type(const std::string &bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads until text has come after offset from, at most timeoutMs.
    bool waitFor(const std::string &text, size_t from = 0, int timeoutMs = 8000) {
        uint64_t end = nowMs() + uint64_t(timeoutMs);
        while (out_.find(text, from) == std::string::npos) {
            if (nowMs() >= end || !readSome(int(end - nowMs()))) return false;
        }
        return true;
    }
    // Reads to the end and returns the exit status.
    int finish(int timeoutMs = 8000) {
        uint64_t end = nowMs() + uint64_t(timeoutMs);
        while (nowMs() < end && readSome(int(end - nowMs()))) {
        }
        int st = 0;
        for (;;) {
            pid_t r = waitpid(pid_, &st, WNOHANG);
            if (r == pid_) break;
            if (nowMs() >= end) return -1;
            struct timespec ts = {0, 10000000};
            nanosleep(&ts, nullptr);
        }
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
    }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = -1;
    std::string out_;

    bool readSome(int timeoutMs) {
        struct pollfd pfd = {master_, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0) return false;
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false; // EIO: the program closed the terminal
        out_.append(buf, size_t(n));
        return true;
    }
};

// The last cursor style sequence (ESC [ n SP q) in bytes; "" for none.
std::string lastCursorStyle(const std::string &bytes) {
    size_t q = bytes.rfind(" q");
    while (q != std::string::npos) {
        size_t start = bytes.rfind("\033[", q);
        if (start != std::string::npos && q - start <= 4 &&
            bytes.find_first_not_of("0123456789", start + 2) == q)
            return bytes.substr(start, q + 2 - start);
        if (q == 0) break;
        q = bytes.rfind(" q", q - 1);
    }
    return "";
}

class CursorStyleOnExit : public testing::Test {
  protected:
    std::string keldinst, root, args;
    std::vector<std::string> drives;
    void SetUp() override {
        keldinst = fetest::keldinstPath();
        if (keldinst.empty()) GTEST_SKIP() << "keldinst is not built";
        root = fetest::makeTempDir();
        fs::create_directories(root + "/hd");
        fs::copy(fetest::sourceDir() + "/samples/cd", root + "/cd", fs::copy_options::recursive);
        drives = {"--cdrom", "D=" + root + "/cd", "--drive", "C=" + root + "/hd"};
    }
    void TearDown() override { fetest::removeTree(root); }
};

TEST_F(CursorStyleOnExit, LeftAloneWhenTheProgramNeverChangedIt) {
    // The terms screen hides the cursor; any key but Y ends the run there.
    PtyRun run(keldinst, drives);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor(TERMS_PROMPT)) << run.output();
    run.type("n");
    EXPECT_EQ(run.finish(), 255);
    EXPECT_EQ(lastCursorStyle(run.output()), "") << run.output();
    // Shown again without a change of its blinking (xterm's cnorm: ?12l).
    EXPECT_EQ(run.output().find("\033[?12l"), std::string::npos);
    EXPECT_NE(run.output().rfind("\033[?25h"), std::string::npos);
}

TEST_F(CursorStyleOnExit, PutBackAsTheTerminalReportedItOrByItsReset) {
    const struct {
        const char *reply; // the terminal's answer to the query; "" none
        const char *expected;
    } cases[] = {
        {"\033P1$r5 q\033\\", "\033[5 q"}, // a blinking bar
        {"\033P0$r\033\\", "\033[2 q"},    // the terminal cannot tell: Se
        {"", "\033[2 q"},                  // no answer: Se
    };
    for (auto &c : cases) {
        PtyRun run(keldinst, drives);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor(QUERY)) << run.output();
        run.type(c.reply);
        ASSERT_TRUE(run.waitFor(TERMS_PROMPT)) << run.output();
        // The answer is no key: the terms screen still waits.
        size_t mark = run.output().size();
        run.type("y");
        // The prompt shows the cursor in its field, in a style of its own.
        ASSERT_TRUE(run.waitFor("Source Drive", mark)) << run.output();
        run.type("\033");
        ASSERT_TRUE(run.waitFor("Installation Cancelled.", mark)) << c.expected;
        std::string programStyle = lastCursorStyle(run.output());
        EXPECT_NE(programStyle, "");
        EXPECT_NE(programStyle, c.expected);
        run.type("\r");
        EXPECT_EQ(run.finish(), 255);
        EXPECT_EQ(lastCursorStyle(run.output()), c.expected) << c.expected;
    }
}

} // namespace
