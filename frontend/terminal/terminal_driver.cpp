// The terminal driver of the virtual PC.
#include "frontend/terminal/terminal_driver.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "frontend/pictures/screenshot.h"
#include "frontend/terminal/terminal.h"

namespace frontend {

TerminalDriver::TerminalDriver(const TermCaps &caps, bool utf8, int inFd, int escDelayMs)
    : caps_(caps), renderer_(caps, utf8), decoder_(makeTerminalKeyDecoder(utf8)), in_(inFd),
      escDelayNs_(uint64_t(escDelayMs) * 1000000u) {
    updateSize();
}

uint64_t TerminalDriver::nowNs() {
    struct timespec ts;
    // The machine reads the clock at every delivery point, dozens of times
    // for each file copied. The coarse clock is several times faster to
    // read, and its resolution of a few milliseconds is still far finer
    // than a 55 ms tick.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void TerminalDriver::updateSize() {
    if (!terminal::size(&termRows_, &termCols_)) {
        termRows_ = caps_.termLines > 0 ? caps_.termLines : 24;
        termCols_ = caps_.termCols > 0 ? caps_.termCols : 80;
    }
}

void TerminalDriver::handleEvents() {
    terminal::Events e = terminal::takeEvents();
    if (e.resized) updateSize();
    if (e.resized || e.continued) {
        renderer_.invalidate();
        if (vpc::isPoweredOn()) draw(vpc::screenView());
    }
}

void TerminalDriver::draw(const vpc::ScreenView &view) {
    std::string bytes = renderer_.render(view, termRows_, termCols_);
    if (!bytes.empty()) terminal::write(bytes);
    updateCursorReset();
}

// The cursor style is left alone until the program changes it; then the
// way out puts back the style the terminal reported, or else its default.
void TerminalDriver::updateCursorReset() {
    int reported;
    if (decoder_->takeCursorStyleReport(&reported)) terminalCursorStyle_ = reported;
    if (!renderer_.cursorStyleChanged()) return;
    std::string reset =
        terminalCursorStyle_ >= 0 ? caps_.cursorStyle(terminalCursorStyle_) : caps_.Se;
    if (reset == cursorReset_) return;
    cursorReset_ = reset;
    terminal::setCursorReset(reset);
}

void TerminalDriver::present(const vpc::ScreenView &view) {
    handleEvents();
    // The keyboard interrupt of a real PC takes keys while the program is
    // busy; here they are taken at every screen update.
    readInput();
    draw(view);
}

bool TerminalDriver::deliverKeys() {
    bool any = false;
    KeyEvent k;
    while (decoder_->next(&k)) {
        if (k.screenshot) {
            takeScreenshot(); // the program sees nothing of it
            continue;
        }
        if (k.ctrlBreak)
            vpc::pressCtrlBreak();
        else
            vpc::pressKey(k.word); // a full buffer loses the key, as on a PC
        any = true;
    }
    return any;
}

void TerminalDriver::takeScreenshot() {
    std::string path, error;
    if (!vpc::isPoweredOn() || !saveNumberedScreenshot(vpc::screenView(), ".", &path, &error))
        terminal::write(caps_.bel); // no picture: the bell says so
}

bool TerminalDriver::readInput() {
    bool any = false;
    for (;;) {
        struct pollfd pfd = {in_, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLIN | POLLHUP | POLLERR))) break;
        char buf[256];
        ssize_t n = ::read(in_, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (n <= 0) terminal::dieBy(SIGHUP); // the terminal is gone
        decoder_->feed(buf, size_t(n));
        lastInputNs_ = nowNs();
        any = deliverKeys() || any;
        updateCursorReset();
        if (size_t(n) < sizeof buf) break;
    }
    if (decoder_->pending() && nowNs() >= lastInputNs_ + escDelayNs_) {
        decoder_->timeout();
        any = deliverKeys() || any;
    }
    return any;
}

void TerminalDriver::waitInput(uint64_t deadlineNs, vpc::WaitReason) {
    for (;;) {
        handleEvents();
        if (readInput()) return;
        uint64_t now = nowNs();
        if (now >= deadlineNs) return;
        uint64_t until = deadlineNs;
        if (decoder_->pending() && lastInputNs_ + escDelayNs_ < until)
            until = lastInputNs_ + escDelayNs_;
        int ms = until > now ? int((until - now + 999999) / 1000000) : 0;
        struct pollfd pfds[2] = {{in_, POLLIN, 0}, {terminal::wakeFd(), POLLIN, 0}};
        int r = poll(pfds, terminal::wakeFd() >= 0 ? 2 : 1, ms);
        if (r < 0 && errno != EINTR) return;
    }
}

void TerminalDriver::sound(uint32_t hz) {
    if (hz > 0 && !sounding_) terminal::write(caps_.bel);
    sounding_ = hz > 0;
}

int escDelayFromEnvironment() {
    const char *s = std::getenv("ESCDELAY");
    if (s == nullptr || *s == 0) return DEFAULT_ESC_DELAY_MS;
    char *end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (*end != 0 || v < 0) return DEFAULT_ESC_DELAY_MS;
    return v > 10000 ? 10000 : int(v);
}

} // namespace frontend
