// The driver of the fuzzers that run DOS calls on a powered virtual PC with
// no screen, keyboard or speaker: time jumps to each wait's deadline.
#ifndef FUZZ_STILL_DRIVER_H
#define FUZZ_STILL_DRIVER_H

#include <cstdint>

#include "platform/host/vpc.h"

namespace fuzz {

class StillDriver : public vpc::Driver {
  public:
    uint64_t nowNs() override { return now_; }
    void present(const vpc::ScreenView &) override {}
    void waitInput(uint64_t deadlineNs, vpc::WaitReason) override { now_ = deadlineNs; }
    void sound(uint32_t) override {}

  private:
    uint64_t now_ = 0;
};

} // namespace fuzz

#endif
