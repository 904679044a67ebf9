// keldinst killed from outside dies of the signal, as its parent sees it
// (WIFSIGNALED and the signal's number, what a shell, a service manager or
// a core dump go by; an exit with status 128 + n is not that), in the
// terminal and unattended, and leaves no picture file half made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testkit/child.h"
#include "tests/frontend/keldinst_run.h"
#include "tests/frontend/process.h"
#include "tests/frontend/pty_run.h"

namespace {

namespace fs = std::filesystem;

const char TERMS_PROMPT[] = "any other key will exit";

class KilledFromOutside : public fetest::KeldinstRun {
  protected:
    void SetUp() override {
        KeldinstRun::SetUp();
        copySampleCd();
    }

    std::set<std::string> namesInRoot() const {
        std::set<std::string> names;
        for (const auto &e : fs::directory_iterator(root))
            names.insert(e.path().filename().string());
        return names;
    }
    // Polls until root holds a name other than those given, at most 8 s.
    bool waitForANameBut(const std::set<std::string> &names) const {
        for (int i = 0; i < 1600; i++) {
            for (const std::string &name : namesInRoot())
                if (!names.count(name)) return true;
            usleep(5000);
        }
        return false;
    }
};

// The terminal is put back first (the terminal tests show that); then the
// program dies of the signal itself: one that ends it, one that dumps core
// (none is written: the limit is 0), a crash, a real-time one.
TEST_F(KilledFromOutside, InTheTerminalItDiesOfTheSignal) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGQUIT, SIGSEGV, SIGRTMIN + 7}) {
        fetest::PtyRun run(keldinst, drives, [] {
            struct rlimit none = {0, 0};
            setrlimit(RLIMIT_CORE, &none);
        });
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor(TERMS_PROMPT)) << run.output();
        ASSERT_EQ(kill(run.pid(), sig), 0);
        EXPECT_EQ(run.finish(), 128 + sig) << "signal " << sig;
        EXPECT_EQ(run.signal(), sig) << "signal " << sig << ": an exit, not a death";
    }
}

// An unattended run with --screenshot is held before its picture by a full
// pipe on standard error (the keys run out at the terms screen, and the
// line that says so cannot be written): a terminating signal or a crash
// signal then finds the picture's temporary file there. It goes with the
// program, which dies of the signal (no core file: the limit is 0); a new
// name is not left behind, and a file that was there keeps what it held.
TEST_F(KilledFromOutside, UnattendedItDiesOfTheSignalAndLeavesNoPicture) {
    const int signals[] = {SIGTERM, SIGSEGV, SIGABRT, SIGBUS, SIGSYS, SIGTRAP, SIGFPE, SIGILL};
    for (int sig : signals)
        for (bool existed : {false, true}) {
            SCOPED_TRACE("signal " + std::to_string(sig) + (existed ? ", existing name" : ""));
            std::string png = root + "/shot.png";
            fs::remove(png);
            if (existed) fetest::writeFile(png, "kept");
            int err[2];
            ASSERT_EQ(pipe2(err, O_CLOEXEC | O_NONBLOCK), 0);
            fcntl(err[1], F_SETPIPE_SZ, 4096);
            std::string fill(4096, 'x');
            while (write(err[1], fill.data(), fill.size()) > 0) {
            }
            fcntl(err[1], F_SETFL, 0); // the program's write must wait, not fail
            std::vector<std::string> argv = {keldinst, "--keys", "", "--screenshot", png};
            argv.insert(argv.end(), drives.begin(), drives.end());
            testkit::ChildOptions options;
            options.output = testkit::ChildOutput::discard;
            options.errFd = err[1];
            testkit::Child child(argv, options, [] {
                struct rlimit none = {0, 0};
                setrlimit(RLIMIT_CORE, &none);
            });
            close(err[1]);
            bool temporary = waitForANameBut({"cd", "hd", "shot.png"});
            ASSERT_EQ(kill(child.pid(), sig), 0);
            ASSERT_TRUE(child.wait(10000));
            close(err[0]);
            EXPECT_TRUE(temporary) << "no temporary file while the run went on";
            EXPECT_EQ(child.result().signal, sig)
                << "status " << child.result().status << ": an exit, not a death";
            std::set<std::string> expected = {"cd", "hd"};
            if (existed) expected.insert("shot.png");
            EXPECT_EQ(namesInRoot(), expected);
            if (existed) {
                EXPECT_EQ(fetest::readFile(png), "kept");
            }
        }
}

} // namespace
