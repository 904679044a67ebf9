// The fuzzer's driver: actions answer the program's waits.
#include "fuzz/program_driver.h"

#include <cstring>

namespace fuzz {

namespace {
const uint16_t KEY_ESC = 0x011B;
}

void ProgramDriver::present(const vpc::ScreenView &view) {
    presents_++;
    if (!traced_) return;
    // Multiplying after each exclusive-or makes the hash depend on the order of the values, not
    // just on the set of them.
    auto mix = [this](uint64_t v) { trace_ = (trace_ ^ v) * 1099511628211ull; };
    size_t bytes = size_t(view.rows) * view.cols * 2; // a multiple of 8
    for (size_t i = 0; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, view.cells + i, 8);
        mix(word);
    }
    mix(uint64_t(view.cursorRow) << 24 | uint64_t(view.cursorCol) << 16 | view.cursorShape);
    mix(now_);
}

// Each wait uses up one action whatever its reason, so a key may answer a wait for the clock
// without moving time, and a pause may stop short of the deadline or pass it.
void ProgramDriver::waitInput(uint64_t deadlineNs, vpc::WaitReason reason) {
    if (next_ < actions_.size()) {
        const Action &a = actions_[next_++];
        switch (a.kind) {
        case Action::Key:
            vpc::pressKey(uint16_t(a.value)); // a full buffer loses it, as on a PC
            for (uint16_t w : a.ahead)
                vpc::pressKey(w);
            break;
        case Action::Ticks:
            now_ += uint64_t(a.value) * vpc::tickPeriodNs();
            break;
        case Action::Break:
            vpc::pressCtrlBreak();
            break;
        }
        return;
    }
    if (reason == vpc::WaitReason::Time) {
        // A deadline already passed must not turn the clock back.
        if (now_ < deadlineNs) now_ = deadlineNs;
        return;
    }
    // The count runs over the whole program, not per dialog: the 65th such wait throws.
    if (++escPresses_ > MAX_ESC_AFTER_ACTIONS) throw ProgramAbandoned{};
    vpc::pressKey(KEY_ESC);
}

} // namespace fuzz
