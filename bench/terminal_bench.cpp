// What keldinst sends to its terminal, and how fast it shows the terms
// screen. Measured through the front end's renderer on the virtual PC (an
// xterm-like terminal with UTF-8, 80x25): the first full frame of the
// desktop against the same frame written naively cell by cell (a cursor
// move, the colours and the character for every cell), the bytes of each
// clock tick that changes nothing, and the bytes of one keypress in the
// line editor. Then, with the path of keldinst, the time from starting it
// in a pseudo-terminal until the terms screen has arrived there.
//
//   bench_terminal [keldinst]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "frontend/terminal/glyphs.h"
#include "frontend/terminal/renderer.h"
#include "frontend/terminal/style.h"
#include "frontend/terminal/termcaps.h"
#include "installer/installer.h"
#include "platform/dosfs/drives.h"
#include "platform/pc/pc.h"

namespace {

using namespace bench;

const int TERM_ROWS = 25;
const int TERM_COLS = 80;
const int SETTLE_TICKS = 10; // the clock composes its first time
const int IDLE_TICKS = 182;  // ten seconds
const uint16_t KEY_Y = 0x1559;
const uint16_t KEY_ESC = 0x011B;
const uint16_t KEY_ENTER = 0x1C0D;

// The same screen sent cell by cell, with no memory of what is shown.
size_t naiveFrameBytes(const vpc::ScreenView &view, const frontend::TermCaps &caps) {
    frontend::GlyphMap glyphs(true, caps.acsc);
    size_t bytes = 0;
    for (int r = 0; r < view.rows; r++)
        for (int c = 0; c < view.cols; c++) {
            const uint8_t *cell = view.cells + (r * view.cols + c) * 2;
            frontend::Style s = frontend::styleFor(cell[1], view.mono, caps.colors);
            std::string out = caps.move(r, c);
            out += caps.sgr0;
            if (s.bold) out += caps.bold;
            if (s.blink) out += caps.blink;
            if (s.fg >= 0) out += caps.foreground(s.fg);
            if (s.bg >= 0) out += caps.background(s.bg);
            bytes += out.size() + glyphs.glyph(cell[0]).text.size();
        }
    return bytes;
}

// Runs the installer in virtual time: Y on the terms screen; at the
// CD-ROM prompt the desktop's frame is taken, the clock ticks, E is typed;
// then Esc and Enter end the run. Every screen shown goes through the
// renderer and its bytes are counted for the stage they belong to.
class RenderDriver : public vpc::Driver {
  public:
    RenderDriver() : caps_(frontend::TermCaps::xtermLike()), renderer_(caps_, true) {}

    uint64_t nowNs() override { return now_; }
    void sound(uint32_t) override {}
    void present(const vpc::ScreenView &view) override {
        size_t n = renderer_.render(view, TERM_ROWS, TERM_COLS).size();
        if (counter_) *counter_ += n;
        if (counter_ == &idleBytes) idlePresents++;
    }
    void waitInput(uint64_t deadlineNs, vpc::WaitReason reason) override {
        if (reason == vpc::WaitReason::Time) {
            if (now_ < deadlineNs) now_ = deadlineNs;
            return;
        }
        switch (stage_) {
        case 0: // the terms screen
            vpc::pressKey(KEY_Y);
            stage_ = 1;
            return;
        case 1: { // the desktop with the first prompt
            vpc::ScreenView view = vpc::screenView();
            frontend::Renderer fresh(caps_, true);
            frameBytes = fresh.render(view, TERM_ROWS, TERM_COLS).size();
            naiveBytes = naiveFrameBytes(view, caps_);
            stage_ = 2;
            [[fallthrough]];
        }
        case 2:
            if (settle_++ < SETTLE_TICKS) {
                tick();
                return;
            }
            counter_ = &idleBytes;
            stage_ = 3;
            [[fallthrough]];
        case 3:
            if (idleTicks < IDLE_TICKS) {
                idleTicks++;
                tick();
                return;
            }
            counter_ = &keyBytes;
            vpc::pressKey(vpc::keyWordForChar('E'));
            stage_ = 4;
            return;
        case 4:
            counter_ = nullptr;
            vpc::pressKey(KEY_ESC);
            stage_ = 5;
            return;
        default:
            vpc::pressKey(KEY_ENTER);
            return;
        }
    }

    size_t frameBytes = 0, naiveBytes = 0, idleBytes = 0, keyBytes = 0;
    int idleTicks = 0, idlePresents = 0;

  private:
    frontend::TermCaps caps_;
    frontend::Renderer renderer_;
    uint64_t now_ = 0;
    int stage_ = 0;
    int settle_ = 0;
    size_t *counter_ = nullptr;

    void tick() { now_ += vpc::tickPeriodNs(); }
};

void measureBytes(const std::string &hd, const std::string &cd) {
    std::string error;
    vpc::unmapAllDrives();
    vpc::mapDrive('C', hd, vpc::DriveKind::FixedDisk, &error);
    vpc::mapDrive('E', cd, vpc::DriveKind::CdRom, &error);
    RenderDriver driver;
    vpc::MachineConfig config;
    config.startTicks = 0x0A0000; // 10:00am: no minute changes in the ten seconds
    vpc::powerOn(config, &driver);
    vpc::runProgram(installerMain);
    vpc::powerOff();
    std::printf("first full frame of the desktop: %zu bytes, cell by cell %zu bytes, ratio %.2f\n",
                driver.frameBytes, driver.naiveBytes,
                double(driver.frameBytes) / double(driver.naiveBytes));
    std::printf("clock ticks that change nothing: %zu bytes in %d ticks (%d screens shown), "
                "%.2f bytes a tick (goal 0)\n",
                driver.idleBytes, driver.idleTicks, driver.idlePresents,
                double(driver.idleBytes) / driver.idleTicks);
    std::printf("one keypress in the line editor: %zu bytes\n", driver.keyBytes);
}

// Starts keldinst in a pseudo-terminal; milliseconds until the terms
// screen has arrived, or -1.
double startToTerms(const std::string &keldinst, const std::string &hd, const std::string &cd) {
    struct winsize ws = {uint16_t(TERM_ROWS), uint16_t(TERM_COLS), 0, 0};
    int master = -1;
    uint64_t start = monotonicNs();
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return -1;
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        std::string c = "C=", e = "E=";
        c += hd;
        e += cd;
        execl(keldinst.c_str(), "keldinst", "--drive", c.c_str(), "--cdrom", e.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string seen;
    double ms = -1;
    uint64_t limit = start + 5000000000ull;
    while (monotonicNs() < limit) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, size_t(n));
        if (seen.find("WARNING") != std::string::npos) {
            ms = double(monotonicNs() - start) / 1e6;
            break;
        }
    }
    // Any key but Y ends the program at the terms screen.
    if (write(master, "n", 1) != 1) kill(pid, SIGTERM);
    uint64_t end = monotonicNs() + 2000000000ull;
    while (monotonicNs() < end) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            if (read(master, buf, sizeof buf) <= 0) break;
        }
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            pid = -1;
            break;
        }
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(master);
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    ScratchDir dir("terminal");
    std::string hd = dir.path() + "/hd", cd = dir.path() + "/cd";
    std::filesystem::create_directories(hd);
    makeTree(cd + "/KELDINST", 3, 1000, 5000);
    measureBytes(hd, cd);
    if (argc > 1) {
        std::vector<double> times;
        for (int i = 0; i < 11; i++) {
            double ms = startToTerms(argv[1], hd, cd);
            if (ms < 0) {
                std::printf("start to the terms screen: keldinst did not show it\n");
                return 1;
            }
            times.push_back(ms);
        }
        std::printf("start to the terms screen: %.1f ms (median of %zu, goal < 50 ms)\n",
                    median(times), times.size());
    }
    std::fflush(stdout);
    return 0;
}
