// Time and sound: the BIOS tick count (18.2 a second, from the driver's
// clock), interrupt 1Ah, the timer interrupt that calls vector 1Ch, timer
// counter 2 and the speaker gate.
#include <ctime>

#include "platform/host/machine_internal.h"

namespace vpc {
namespace detail {

namespace {
const uint32_t TICKS_PER_DAY = 0x1800B0;
const uint64_t PIT_HZ = 1193182;
// One tick is 65536 periods of the 1.193182 MHz timer.
const uint64_t TICK_NS = 65536ull * 1000000000ull / PIT_HZ;
const uint64_t MAX_CATCH_UP = 1000; // ticks delivered at one point at most

struct TimerState {
    uint64_t delivered = 0; // ticks delivered since power-on
    uint64_t presentedAt = ~0ull;
    uint32_t lastRead = 0xFFFFFFFF;
    bool inTimer = false;
    uint8_t port61 = 0x30;
    uint16_t divisor = 0;
    bool expectHigh = false;
    uint32_t soundingHz = 0;
};
TimerState state;

uint32_t count() {
    return uint32_t(bdaWord(0x6C)) | uint32_t(bdaWord(0x6E)) << 16;
}
void setCount(uint32_t c) {
    setBdaWord(0x6C, uint16_t(c));
    setBdaWord(0x6E, uint16_t(c >> 16));
}

void updateSound() {
    uint32_t hz = 0;
    if ((state.port61 & 3) == 3) hz = uint32_t(PIT_HZ / (state.divisor ? state.divisor : 65536));
    if (hz != state.soundingHz) {
        state.soundingHz = hz;
        driver()->sound(hz);
    }
}
} // namespace

uint64_t nextTickNs() {
    return bootNs() + (state.delivered + 1) * TICK_NS;
}

void timerPowerOn() {
    const MachineConfig &c = config();
    uint32_t start;
    if (c.startTicks >= 0) {
        start = uint32_t(c.startTicks % TICKS_PER_DAY);
    } else {
        std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        uint32_t seconds = uint32_t(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
        start = uint32_t(uint64_t(seconds) * TICKS_PER_DAY / 86400);
    }
    setCount(start);
    mem[0x470] = 0;
    state = TimerState{};
}

void deliverTimer() {
    if (state.inTimer) return;
    // Called at every delivery point, so until the next tick is due it
    // costs one comparison.
    uint64_t now = driver()->nowNs();
    if (now < nextTickNs()) return;
    uint64_t due = (now - bootNs()) / TICK_NS;
    if (due <= state.delivered) return;
    if (due - state.delivered > MAX_CATCH_UP)
        state.delivered = due - MAX_CATCH_UP; // a stalled host: drop what is long past
    state.inTimer = true;
    struct Leave {
        ~Leave() { state.inTimer = false; }
    } leave;
    while (state.delivered < due) {
        state.delivered++;
        uint32_t c = count() + 1;
        if (c >= TICKS_PER_DAY) {
            c = 0;
            mem[0x470] = 1;
        }
        setCount(c);
        Regs r{};
        raiseInterrupt(0x1C, &r); // the timer interrupt calls 1Ch
    }
    if (state.presentedAt != state.delivered) {
        state.presentedAt = state.delivered;
        driver()->present(screenView());
    }
}

void timeService(Regs *r) {
    switch (r->h.ah) {
    case 0x00: {
        uint32_t c = count();
        r->x.cx = uint16_t(c >> 16);
        r->x.dx = uint16_t(c);
        r->h.al = mem[0x470];
        mem[0x470] = 0;
        if (c == state.lastRead)
            idlePoll(WaitReason::Time);
        else
            markActivity();
        state.lastRead = c;
        break;
    }
    case 0x01:
        setCount(uint32_t(r->x.cx) << 16 | r->x.dx);
        mem[0x470] = 0;
        break;
    default:
        break;
    }
}

uint8_t speakerGate() {
    return state.port61;
}

void setSpeakerGate(uint8_t value) {
    state.port61 = value;
    updateSound();
}

void timerControl(uint8_t value) {
    if ((value & 0xC0) == 0x80) // counter 2: its low byte comes first
        state.expectHigh = false;
}

void timerCounter2(uint8_t value) {
    if (state.expectHigh)
        state.divisor = uint16_t((state.divisor & 0x00FF) | value << 8);
    else
        state.divisor = uint16_t((state.divisor & 0xFF00) | value);
    state.expectHigh = !state.expectHigh;
    updateSound();
}

} // namespace detail

using namespace detail;

uint32_t tickCount() {
    return count();
}
uint64_t tickPeriodNs() {
    return TICK_NS;
}
uint32_t speakerHz() {
    return state.soundingHz;
}

} // namespace vpc
