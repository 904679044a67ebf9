// The virtual PC's driver for unattended runs: no terminal, nothing drawn,
// no sound. Keys come from a list, one each time the program waits for a
// key with the keyboard buffer empty, so that typed-ahead rules and flushes
// act as they do for a person; a timer tick passes before each, as a
// person answers after a moment. Waits for the clock cost no real time:
// the clock starts at the host's time of day and runs in real time while
// the program works, and jumps to the end of every wait.
//
// The driver keeps copies of the screen: as it stood at the last key wait,
// and at the first moment it showed a given text.
#ifndef FRONTEND_UNATTENDED_HEADLESS_DRIVER_H
#define FRONTEND_UNATTENDED_HEADLESS_DRIVER_H

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/terminal/keys.h"
#include "platform/host/vpc.h"

namespace frontend {

// A screen that stays when the machine goes on: cells, cursor, display.
struct ScreenCopy {
    std::vector<uint8_t> cells; // character, attribute, row after row
    uint16_t rows = 0, cols = 0;
    uint8_t cursorRow = 0, cursorCol = 0;
    uint16_t cursorShape = 0;
    bool cursorVisible = false;
    bool mono = false;
    vpc::Adapter adapter = vpc::Adapter::VgaColor;

    static ScreenCopy of(const vpc::ScreenView &view);
    vpc::ScreenView view() const; // valid while the copy lives
    bool empty() const { return cells.empty(); }
    // Whether one row holds text (bytes as code page 437 characters).
    bool shows(const std::string &text) const;
};

// Whether one row of the screen holds text (code page 437 bytes).
bool screenShows(const vpc::ScreenView &view, const std::string &text);

// Thrown from a key wait when the list has no key left.
struct KeysRanOut {};

class HeadlessDriver : public vpc::Driver {
  public:
    explicit HeadlessDriver(std::vector<KeyEvent> keys);

    // From now on, every screen the program makes is checked for text; the
    // first that shows it is kept (whenShown). Set after power-on.
    void watchFor(const std::string &text);
    bool sawText() const { return !whenShown_.empty(); }
    const ScreenCopy &whenShown() const { return whenShown_; }
    // The screen at the last key wait; empty when there was none.
    const ScreenCopy &atLastKeyWait() const { return lastKeyWait_; }

    uint64_t nowNs() override;
    void present(const vpc::ScreenView &view) override;
    void waitInput(uint64_t deadlineNs, vpc::WaitReason reason) override;
    void sound(uint32_t) override {}

  private:
    std::vector<KeyEvent> keys_;
    size_t next_ = 0;
    uint64_t startNs_;       // the host's clock at the start
    uint64_t skippedNs_ = 0; // the waits the clock jumped over
    std::string watched_;
    ScreenCopy whenShown_;
    ScreenCopy lastKeyWait_;
    bool tickBeforeKey_ = false; // the tick before the next key has passed

    void skipTo(uint64_t deadlineNs); // the clock jumps to the deadline

    void check(const vpc::ScreenView &view);
};

} // namespace frontend

#endif
