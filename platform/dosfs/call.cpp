// The start of every DOS call.
#include "platform/dosfs/call.h"
#include "platform/dosfs/dircache.h"
#include "platform/dosfs/hostfs.h"
#include "platform/host/vpc_service.h"

namespace vpc::dosimpl {

namespace {
const uint16_t KEY_CTRL_C = 0x2E03;
}

void enterCall() {
    forgetPathLook();
    dirCacheNewCall();
    deliveryPoint();
    if (takeKey(KEY_CTRL_C)) {
        Regs r{};
        raiseInterrupt(0x23, &r);
    }
}

void beginAttempt() {
    forgetPathLook();
}

} // namespace vpc::dosimpl
