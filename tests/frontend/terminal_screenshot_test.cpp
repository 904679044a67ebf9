// Ctrl-F12 in the terminal (keldinst in tmux): the next free
// keldinst-N.png in the current directory, a picture of the PC screen, and
// no key for the program; a signal meanwhile leaves no file of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tests/frontend/keldinst_run.h"
#include "tests/frontend/picture.h"
#include "tests/frontend/process.h"
#include "tests/frontend/pty_run.h"

namespace {

namespace fs = std::filesystem;
using fetest::Tmux;

// The hard disk and a CD of one file, in the folder the picture goes to.
class TerminalScreenshot : public fetest::KeldinstRun {
  protected:
    void SetUp() override {
        KeldinstRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!fs::exists("/usr/share/consolefonts/default8x16.psf.gz"))
            GTEST_SKIP() << "the console fonts (console-data) are not installed";
        fetest::writeFile(cd + "/KELDINST/A.DAT", "data");
    }
};

TEST_F(TerminalScreenshot, CtrlF12WritesTheNextFreePicture) {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    // keldinst-1.png is taken already.
    fetest::writeFile(root + "/keldinst-1.png", "someone else's");
    {
        Tmux t("cd " + root + " && exec " + keldinst + " --cdrom D=" + root +
               "/cd --drive C=" + root + "/hd\n");
        ASSERT_TRUE(t.started());
        ASSERT_TRUE(t.waitForText("Press Y if you agree")) << t.capture();
        t.sendKeys({"C-F12"});
        for (int i = 0; i < 200 && !fs::exists(root + "/keldinst-2.png"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // Any key would have ended the run at the terms screen.
        t.sendKeys({"y"});
        EXPECT_TRUE(t.waitForText("CD-ROM Drive")) << t.capture();
        t.sendKeys({"Escape"});
    }
    EXPECT_EQ(fetest::readFile(root + "/keldinst-1.png"), "someone else's");
    fetest::Picture p;
    std::string error;
    ASSERT_TRUE(fetest::readPng(root + "/keldinst-2.png", &p, &error)) << error;
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 400);
    // The terms screen's red, not the desktop's backdrop.
    EXPECT_EQ(p.at(4, 4), 0xAA0000u);
    EXPECT_FALSE(fs::exists(root + "/keldinst-3.png"));
}

// Answers fanotify's permission events: every open in the directory is
// let through but the first by one process, which waits until let go.
class OpenHold {
  public:
    explicit OpenHold(const std::string &dir) {
        fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            why_ = std::string("fanotify: ") + std::strerror(errno);
            return;
        }
        if (fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                          dir.c_str()) != 0) {
            why_ = std::string("fanotify_mark: ") + std::strerror(errno);
            close(fd_);
            fd_ = -1;
        }
    }
    ~OpenHold() {
        letGo();
        if (fd_ >= 0) close(fd_); // lets every open still waiting through
    }
    bool ready() const { return fd_ >= 0; }
    const std::string &why() const { return why_; }
    // Waits at most timeoutMs for an open by pid and holds it: the name it
    // opens, "" when none came.
    std::string holdOpenBy(pid_t pid, int timeoutMs) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            struct pollfd pfd = {fd_, POLLIN, 0};
            if (poll(&pfd, 1, 50) <= 0) continue;
            alignas(fanotify_event_metadata) char buf[4096];
            ssize_t n = read(fd_, buf, sizeof buf);
            std::string name;
            auto *m = reinterpret_cast<fanotify_event_metadata *>(buf);
            for (; n > 0 && FAN_EVENT_OK(m, n); m = FAN_EVENT_NEXT(m, n)) {
                if (m->fd < 0) continue;
                if (m->pid == pid && held_ < 0 && name.empty()) {
                    char path[4096];
                    ssize_t len = readlink(("/proc/self/fd/" + std::to_string(m->fd)).c_str(), path,
                                           sizeof path);
                    name = len > 0 ? std::string(path, size_t(len)) : "?";
                    held_ = m->fd;
                    continue;
                }
                allow(m->fd);
            }
            if (!name.empty()) return name;
        }
        return "";
    }
    void letGo() {
        if (held_ >= 0) allow(held_);
        held_ = -1;
    }

  private:
    int fd_ = -1;
    int held_ = -1;
    std::string why_;
    void allow(int eventFd) {
        struct fanotify_response r = {eventFd, FAN_ALLOW};
        ssize_t w = write(fd_, &r, sizeof r);
        (void)w;
        close(eventFd);
    }
};

// SIGTERM while Ctrl-F12 makes its picture: the picture's file is held at
// its open (a permission event of fanotify, for root), the signal sent,
// the open let go. The program dies of the signal, and no file of the
// picture is left in the directory, neither an empty keldinst-1.png nor a
// temporary file.
TEST_F(TerminalScreenshot, ASignalWhileThePictureIsMadeLeavesNoFile) {
    {
        OpenHold hold(root);
        if (!hold.ready()) GTEST_SKIP() << "no permission events here (root only): " << hold.why();
        fetest::PtyRun run(keldinst, drives, [root = root] {
            if (chdir(root.c_str()) != 0) _exit(126);
        });
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor("any other key will exit")) << run.output();
        ASSERT_TRUE(run.type("\033[24;5~")); // Ctrl-F12, as xterm sends it
        std::string opened = hold.holdOpenBy(run.pid(), 8000);
        ASSERT_NE(opened, "") << "the picture was never opened";
        ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
        hold.letGo();
        EXPECT_EQ(run.finish(), 128 + SIGTERM) << opened;
        EXPECT_EQ(run.signal(), SIGTERM);
    }
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(root))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"cd", "hd"}));
}

} // namespace
