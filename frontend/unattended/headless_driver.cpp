// The driver of unattended runs.
#include "frontend/unattended/headless_driver.h"

#include <time.h>

namespace frontend {

namespace {

uint64_t hostNs() {
    struct timespec ts;
    // The machine reads the clock at every delivery point, dozens of times
    // for each file copied. The coarse clock is several times faster to
    // read, and its resolution of a few milliseconds is still far finer
    // than a 55 ms tick.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

} // namespace

ScreenCopy ScreenCopy::of(const vpc::ScreenView &v) {
    ScreenCopy c;
    c.cells.assign(v.cells, v.cells + size_t(v.rows) * v.cols * 2);
    c.rows = v.rows;
    c.cols = v.cols;
    c.cursorRow = v.cursorRow;
    c.cursorCol = v.cursorCol;
    c.cursorShape = v.cursorShape;
    c.cursorVisible = v.cursorVisible;
    c.mono = v.mono;
    c.adapter = v.adapter;
    return c;
}

vpc::ScreenView ScreenCopy::view() const {
    return {cells.data(), rows,          cols, cursorRow, cursorCol,
            cursorShape,  cursorVisible, mono, adapter};
}

bool ScreenCopy::shows(const std::string &text) const {
    return screenShows(view(), text);
}

bool screenShows(const vpc::ScreenView &v, const std::string &text) {
    if (text.empty() || text.size() > v.cols) return false;
    // Searched in place, where the characters are every other byte, since
    // this runs at every look at the screen while --when waits.
    const size_t n = text.size(), last = v.cols - n;
    for (uint16_t r = 0; r < v.rows; r++) {
        const uint8_t *row = v.cells + size_t(r) * v.cols * 2;
        for (size_t c = 0; c <= last; c++) {
            if (row[c * 2] != uint8_t(text[0])) continue;
            size_t i = 1;
            while (i < n && row[(c + i) * 2] == uint8_t(text[i]))
                i++;
            if (i == n) return true;
        }
    }
    return false;
}

HeadlessDriver::HeadlessDriver(std::vector<KeyEvent> keys)
    : keys_(std::move(keys)), startNs_(hostNs()) {}

void HeadlessDriver::watchFor(const std::string &text) {
    watched_ = text;
}

void HeadlessDriver::check(const vpc::ScreenView &view) {
    if (watched_.empty() || sawText()) return;
    if (screenShows(view, watched_)) whenShown_ = ScreenCopy::of(view);
}

uint64_t HeadlessDriver::nowNs() {
    // The machine reads the clock at every delivery point, after whatever
    // the program has written to the screen, so this is when to look.
    if (!watched_.empty() && !sawText()) check(vpc::screenView());
    return hostNs() - startNs_ + skippedNs_;
}

void HeadlessDriver::present(const vpc::ScreenView &view) {
    check(view);
}

void HeadlessDriver::waitInput(uint64_t deadlineNs, vpc::WaitReason reason) {
    if (reason == vpc::WaitReason::Key && vpc::keyCount() == 0) {
        // A person answers after a moment, so one tick passes first: the
        // program's timer work (the clock) is then on the screen they see.
        if (!tickBeforeKey_) {
            tickBeforeKey_ = true;
            skipTo(deadlineNs);
            return;
        }
        tickBeforeKey_ = false;
        lastKeyWait_ = ScreenCopy::of(vpc::screenView());
        if (next_ >= keys_.size()) throw KeysRanOut{};
        const KeyEvent &k = keys_[next_++];
        if (k.ctrlBreak)
            vpc::pressCtrlBreak();
        else
            vpc::pressKey(k.word);
        return;
    }
    skipTo(deadlineNs);
}

void HeadlessDriver::skipTo(uint64_t deadlineNs) {
    uint64_t now = hostNs() - startNs_ + skippedNs_;
    if (deadlineNs > now) skippedNs_ += deadlineNs - now;
}

} // namespace frontend
