// The virtual PC's driver of the whole-program fuzzer: virtual time, and
// the input's actions as the user. Every wait of the program takes the
// next action (a key, a pause, Ctrl-Break); once they are used up, a wait
// for the clock lets time jump to its deadline and a wait for a key gets
// Esc, which ends every screen and dialog of the installer. A program
// that still waits after many such Esc presses is abandoned.
#ifndef FUZZ_PROGRAM_DRIVER_H
#define FUZZ_PROGRAM_DRIVER_H

#include <cstdint>
#include <vector>

#include "fuzz/program_case.h"
#include "platform/host/vpc.h"

namespace fuzz {

// Thrown out of the program when it does not end on Esc.
struct ProgramAbandoned {};

class ProgramDriver : public vpc::Driver {
  public:
    static const int MAX_ESC_AFTER_ACTIONS = 64;

    // traced: keep a hash of every screen shown (see trace()).
    ProgramDriver(const std::vector<Action> &actions, bool traced)
        : actions_(actions), traced_(traced) {}

    uint64_t nowNs() override { return now_; }
    void present(const vpc::ScreenView &view) override;
    void waitInput(uint64_t deadlineNs, vpc::WaitReason reason) override;
    void sound(uint32_t) override {}

    int presents() const { return presents_; }
    // A hash of every screen shown and of the time it was shown at.
    uint64_t trace() const { return trace_; }

  private:
    const std::vector<Action> &actions_;
    bool traced_;
    size_t next_ = 0;
    uint64_t now_ = 0;
    int escPresses_ = 0;
    int presents_ = 0;
    uint64_t trace_ = 1469598103934665603ull;
};

} // namespace fuzz

#endif
