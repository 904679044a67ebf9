// keldinst on a pseudo-terminal whose reader stalls, as an ssh session's
// does when the network stops: the test resizes the terminal again and
// again (each resize a full redraw) and reads nothing, so that the
// program's writes fill the terminal and wait. A terminating signal still
// ends the program within a bounded time, with the terminal's modes put
// back; and a terminal in non-blocking mode loses no byte: once it is read
// again, it shows the screen the program drew.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/keldinst_run.h"
#include "tests/frontend/process.h"
#include "tests/frontend/pty_run.h"
#include "tests/frontend/vterm_screen.h"

namespace {

namespace fs = std::filesystem;
using fetest::PtyRun;

const char TERMS_PROMPT[] = "any other key will exit";

void sleepMs(int ms) {
    struct timespec ts = {ms / 1000, long(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// The system call pid is in now: its number, -2 while it runs outside
// one, -1 when the system does not tell.
int systemCallOf(pid_t pid) {
    std::string s = fetest::readFile("/proc/" + std::to_string(pid) + "/syscall");
    if (s.empty()) return -1;
    return s.find(' ') == std::string::npos ? -2 : std::atoi(s.c_str());
}

// The child's setup: no core file, and the terminal non-blocking when asked.
fetest::ChildSetup setup(bool nonBlocking) {
    return [nonBlocking] {
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        if (nonBlocking) fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    };
}

class StalledTerminal : public fetest::KeldinstRun {
  protected:
    void SetUp() override {
        KeldinstRun::SetUp();
        copySampleCd();
    }

    // Resizes the terminal count times, to 81x26 and back to 80x25 in
    // turn, pauseMs after each: every one a full redraw of the terms
    // screen (some 6 KiB), far more than the terminal holds unread. An
    // even count ends at 80x25.
    static void resizeOften(PtyRun &run, int count, int pauseMs) {
        for (int i = 1; i <= count; i++) {
            run.resize(i % 2 ? 26 : 25, i % 2 ? 81 : 80);
            sleepMs(pauseMs);
        }
    }
};

// SIGTERM, SIGHUP, SIGINT and SIGQUIT while a write waits for the terminal
// (a blocking one, and one that waits in poll on a non-blocking terminal):
// the program dies of the signal within 3 s although nothing ever reads,
// and the terminal's modes are back (the pseudo-terminal's modes are one
// for both ends).
TEST_F(StalledTerminal, ASignalEndsTheProgramWhileNobodyReads) {
    const struct {
        int sig;
        bool nonBlocking;
    } cases[] = {
        {SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGQUIT, false}, {SIGTERM, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.sig) + (c.nonBlocking ? ", non-blocking" : ""));
        PtyRun run(keldinst, drives, setup(c.nonBlocking));
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor(TERMS_PROMPT)) << run.output();
        // From here on nothing reads the terminal.
        resizeOften(run, 40, 20);
        if (!c.nonBlocking) {
            int call = -2;
            for (int i = 0; i < 100; i++) {
                call = systemCallOf(run.pid());
                if (call == SYS_write || call == -1) break;
                sleepMs(20);
            }
            // Where the system tells, the write is seen waiting.
            ASSERT_TRUE(call == SYS_write || call == -1)
                << "the program's write never waited for the terminal (system call " << call << ")";
        }
        ASSERT_EQ(kill(run.pid(), c.sig), 0);
        EXPECT_TRUE(run.endsUnread(3000)) << "still running 3 s after the signal";
        struct termios modes;
        ASSERT_TRUE(run.modes(&modes));
        EXPECT_EQ(run.finish(), 128 + c.sig);
        EXPECT_EQ(run.signal(), c.sig);
        EXPECT_TRUE((modes.c_lflag & ICANON) && (modes.c_lflag & ECHO))
            << "the terminal was left in raw mode";
    }
}

// A terminal whose file is non-blocking (as another program may leave it):
// nothing is read for 3.5 s while it is resized 40 times. Once it is read
// again, every byte comes: it shows the terms screen as a run that was
// read all along does.
TEST_F(StalledTerminal, ANonBlockingTerminalLosesNoByte) {
    std::vector<std::string> expected;
    {
        PtyRun run(keldinst, drives, setup(false));
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor(TERMS_PROMPT)) << run.output();
        run.readUntilQuiet(300);
        fetest::VtScreen vt(25, 80);
        vt.feed(run.output());
        expected = vt.text(0, 0, 25, 80);
    }
    PtyRun run(keldinst, drives, setup(true));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor(TERMS_PROMPT)) << run.output();
    resizeOften(run, 40, 50);
    sleepMs(1500);
    run.readUntilQuiet(500, 20000);
    fetest::VtScreen vt(25, 80);
    vt.feed(run.output());
    std::vector<std::string> shown = vt.text(0, 0, 25, 80);
    std::string diff;
    for (size_t r = 0; r < shown.size(); r++)
        if (shown[r] != expected[r])
            diff += "row " + std::to_string(r) + ": \"" + shown[r] + "\"\n    not \"" +
                    expected[r] + "\"\n";
    EXPECT_EQ(diff, "") << run.output().size() << " bytes read";
    ASSERT_TRUE(run.type("n"));
    EXPECT_EQ(run.finish(), 255);
}

} // namespace
