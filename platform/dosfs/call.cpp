// The start of every DOS call, the break state (33h) and what DOS does
// with a Ctrl-C it finds waiting.
#include "platform/dosfs/call.h"
#include "platform/dosfs/dircache.h"
#include "platform/dosfs/hostfs.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_service.h"

namespace vpc::dosimpl {

namespace {

const uint16_t KEY_CTRL_C = 0x2E03;
bool breakOn = false;

// DOS echoes the break through its console, that is the BIOS teletype at
// the BIOS cursor, before it raises 23h.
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
    forgetPathLook();
    dirCacheNewCall();
    deliveryPoint();
    if (breakOn && takeKey(KEY_CTRL_C)) ctrlCBreak();
}

void beginAttempt() {
    forgetPathLook();
}

void breakStateReset() {
    breakOn = config().breakOn;
}

} // namespace vpc::dosimpl

using namespace vpc::dosimpl;

// Neither call looks for a Ctrl-C, as in DOS.
uint8_t dosGetBreak(void) {
    vpc::deliveryPoint();
    return breakOn ? 1 : 0;
}

void dosSetBreak(uint8_t state) {
    vpc::deliveryPoint();
    breakOn = state != 0;
}
