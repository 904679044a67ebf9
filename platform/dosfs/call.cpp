// The start of every DOS call and attempt, the break state (33h) and what
// DOS does with a Ctrl-C it finds waiting, and the critical-error
// interrupt with its Retry/Fail answer.
#include "platform/dosfs/call.h"
#include "platform/dosfs/dircache.h"
#include "platform/dosfs/disc.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_service.h"

namespace vpc::dosimpl {

namespace {

const uint16_t KEY_CTRL_C = 0x2E03;

struct CallState {
    bool breakOn = false;
    bool inCriticalError = false;
};
CallState state;

// DOS echoes ^C on its console (the BIOS teletype, at the BIOS cursor)
// before it raises interrupt 23h.
void ctrlCBreak() {
    for (const char *p = "^C\r\n"; *p; p++) {
        Regs r{};
        r.h.ah = 0x0E;
        r.h.al = uint8_t(*p);
        biosInterrupt(0x10, &r);
    }
    Regs r{};
    raiseInterrupt(0x23, &r);
}

} // namespace

void enterCall() {
    discNewAttempt();
    dirCacheNewCall();
    deliveryPoint();
    if (state.breakOn && takeKey(KEY_CTRL_C)) ctrlCBreak();
}

void beginAttempt() {
    discNewAttempt();
}

bool askRetry(int drive, const Outcome &o) {
    // A disk error met while the handler itself runs, or with no handler
    // at all, fails at once: nobody is there to answer.
    if (state.inCriticalError || !dosGetVector(0x24)) return false;
    Regs r{};
    r.h.ah = uint8_t((o.write ? 0x01 : 0x00) | 0x08 | 0x10); // disk; fail and retry allowed
    r.h.al = uint8_t(drive);
    r.x.di = o.code;
    state.inCriticalError = true;
    struct Leave {
        ~Leave() { state.inCriticalError = false; }
    } leave;
    raiseInterrupt(0x24, &r);
    dirCacheNewCall(); // the user may have changed the disk meanwhile
    return r.h.al == 1;
}

void callReset() {
    state = CallState{};
    state.breakOn = config().breakOn;
}

} // namespace vpc::dosimpl

using namespace vpc::dosimpl;

// Neither call looks for a Ctrl-C, as in DOS.
uint8_t dosGetBreak(void) {
    vpc::deliveryPoint();
    return state.breakOn ? 1 : 0;
}

void dosSetBreak(uint8_t on) {
    vpc::deliveryPoint();
    state.breakOn = on != 0;
}
