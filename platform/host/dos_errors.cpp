// What happens around every DOS call: the delivery point, Ctrl-C, the
// critical-error interrupt with its Retry/Fail answer, the mapping of host
// errors to DOS ones, and the injected faults.
#include <cerrno>

#include "platform/host/dos_state.h"
#include "platform/host/vpc.h"

namespace vpc {
namespace dosimpl {

namespace {

const uint16_t KEY_CTRL_C = 0x2E03;
const int OP_COUNT = int(FaultOp::CurrentDir) + 1;
const int FAULT_SLOTS = 64;

struct Fault {
    bool active = false;
    FaultOp op = FaultOp::Read;
    FaultKind kind = FaultKind::ReadError;
    int drive = -1; // -1: any
    int skip = 0;   // attempts that pass before it hits
    int times = 0;  // attempts it hits
};

Fault faults[FAULT_SLOTS];
int opCounts[OP_COUNT];
bool inCriticalError = false;

bool isWriteOp(FaultOp op) {
    return op == FaultOp::MakeDir || op == FaultOp::Create || op == FaultOp::Write ||
           op == FaultOp::Delete;
}

} // namespace

void enterCall() {
    dirCacheNewCall();
    deliveryPoint();
    if (takeKey(KEY_CTRL_C)) {
        Regs r{};
        raiseInterrupt(0x23, &r);
    }
}

bool askRetry(int drive, const Outcome &o) {
    // A disk error met while the handler itself runs, or with no handler
    // at all, fails at once: nobody is there to answer.
    if (inCriticalError || !dosGetVector(0x24)) return false;
    Regs r{};
    r.h.ah = uint8_t((o.write ? 0x01 : 0x00) | 0x08 | 0x10); // disk; fail and retry allowed
    r.h.al = uint8_t(drive);
    r.x.di = o.code;
    inCriticalError = true;
    struct Leave {
        ~Leave() { inCriticalError = false; }
    } leave;
    raiseInterrupt(0x24, &r);
    dirCacheNewCall(); // the user may have changed the disk meanwhile
    return r.h.al == 1;
}

Outcome fromErrno(int err, bool write, int16_t notFound) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return failure(notFound);
    case EROFS:
        return criticalError(0, true);
    case EIO:
        return write ? criticalError(10, true) : criticalError(11, false);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return criticalError(2, write);
    case EMFILE:
    case ENFILE:
        return failure(DOSERR_TOO_MANY_OPEN);
    default: // EACCES, EPERM, EEXIST, ENOSPC, EDQUOT, EISDIR, ENOTEMPTY, ...
        return failure(DOSERR_ACCESS_DENIED);
    }
}

bool takeFault(FaultOp op, int drive, FaultKind *kind) {
    opCounts[int(op)]++;
    bool hit = false;
    for (Fault &f : faults) {
        if (!f.active || f.op != op || (f.drive >= 0 && f.drive != drive)) continue;
        if (f.skip > 0) {
            f.skip--;
            continue;
        }
        if (!hit) {
            hit = true;
            *kind = f.kind;
        }
        if (--f.times <= 0) f.active = false;
    }
    return hit;
}

Outcome faultOutcome(FaultKind kind, FaultOp op) {
    bool write = isWriteOp(op);
    switch (kind) {
    case FaultKind::NoMedium:
        return criticalError(2, write);
    case FaultKind::WriteProtect:
        return criticalError(0, true);
    case FaultKind::ReadError:
        return criticalError(11, false);
    case FaultKind::WriteError:
        return criticalError(10, true);
    case FaultKind::DiskFull:
    case FaultKind::AccessDenied:
        break;
    }
    return failure(DOSERR_ACCESS_DENIED);
}

void faultsReset() {
    for (Fault &f : faults)
        f = Fault{};
    for (int &c : opCounts)
        c = 0;
    inCriticalError = false;
}

} // namespace dosimpl

using namespace dosimpl;

bool injectFault(FaultOp op, int nth, FaultKind kind, int times, char drive) {
    if (nth < 1 || times < 1) return false;
    int d = -1;
    if (drive) {
        char up = (drive >= 'a' && drive <= 'z') ? char(drive - 'a' + 'A') : drive;
        if (up < 'A' || up > 'Z') return false;
        d = up - 'A';
    }
    for (Fault &f : faults) {
        if (f.active) continue;
        f = Fault{true, op, kind, d, nth - 1, times};
        return true;
    }
    return false;
}

void clearFaults() {
    for (Fault &f : faults)
        f = Fault{};
}

int faultOpCount(FaultOp op) {
    return opCounts[int(op)];
}

} // namespace vpc
