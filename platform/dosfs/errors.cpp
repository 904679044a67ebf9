// Errors of the DOS calls: the critical-error interrupt with its
// Retry/Fail answer, the mapping of host errors to DOS ones, and the
// outcome of an injected fault.
#include <cerrno>

#include "platform/dosfs/dircache.h"
#include "platform/dosfs/errors.h"
#include "platform/host/vpc_service.h"

namespace vpc::dosimpl {

namespace {

bool inCriticalError = false;

bool isWriteOp(FaultOp op) {
    return op == FaultOp::MakeDir || op == FaultOp::Create || op == FaultOp::Write ||
           op == FaultOp::Delete;
}

} // namespace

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

void criticalErrorReset() {
    inCriticalError = false;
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
        if (op == FaultOp::Write) return success(); // nothing more fits: a short write
        break;
    case FaultKind::AccessDenied:
        break;
    case FaultKind::UnknownUnit:
        return criticalError(1, write);
    case FaultKind::UnknownCommand:
        return criticalError(3, write);
    case FaultKind::DataError:
        return criticalError(4, write);
    case FaultKind::BadLength:
        return criticalError(5, write);
    case FaultKind::SeekError:
        return criticalError(6, write);
    case FaultKind::NotDosDisk:
        return criticalError(7, write);
    case FaultKind::SectorNotFound:
        return criticalError(8, write);
    case FaultKind::OutOfPaper:
        return criticalError(9, write);
    case FaultKind::GeneralFailure:
        return criticalError(12, write);
    case FaultKind::InvalidDiskChange:
        return criticalError(15, write);
    }
    return failure(DOSERR_ACCESS_DENIED);
}

} // namespace vpc::dosimpl
