// Errors of the DOS calls: the mapping of host and image reader errors to
// DOS ones, and the outcome of an injected fault.
#include <cerrno>

#include "platform/dosfs/errors.h"
#include "platform/iso/iso_image.h"

namespace vpc::dosimpl {

namespace {

// Tells which way the failing call was going, for the write flag of a critical error: Create gives
// true, Open and Close give false.
bool isWriteOp(FaultOp op) {
    return op == FaultOp::MakeDir || op == FaultOp::Create || op == FaultOp::Write ||
           op == FaultOp::Delete;
}

} // namespace

// A host errno becomes either a plain DOS error or a critical one. write is the direction of the
// caller's operation and ends up in the critical error's flag, except where the errno itself
// settles it.
Outcome fromErrno(int err, bool write, int16_t notFound) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        // The caller picks the code, since the same ENOENT may mean a missing file or a missing
        // path: dosDelete looks up with the first, dosCreate with the second.
        return failure(notFound);
    // Only a change can meet a read-only file system, so the flag is true whatever write says.
    case EROFS:
        return criticalError(CRIT_WRITE_PROTECTED, true);
    case EIO:
        return write ? criticalError(CRIT_WRITE_FAULT, true)
                     : criticalError(CRIT_READ_FAULT, false);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return criticalError(CRIT_NOT_READY, write);
    // The host running out of descriptors looks to the program like a full handle table, the code
    // dosOpen returns when no slot is free.
    case EMFILE:
    case ENFILE:
        return failure(DOSERR_TOO_MANY_OPEN);
    // writeBytes handles ENOSPC, EDQUOT and EFBIG before it calls here, so a disk that fills
    // during a write gives a short count, not this error.
    default: // EACCES, EPERM, EEXIST, ENOSPC, EDQUOT, EISDIR, ENOTEMPTY, ...
        return failure(DOSERR_ACCESS_DENIED);
    }
}

Outcome fromIsoError(iso::IsoError e, bool write, int16_t notFound) {
    switch (e) {
    case iso::IsoError::None:
        return success();
    case iso::IsoError::NotFound:
        return failure(notFound);
    case iso::IsoError::NotAnImage:
    case iso::IsoError::Damaged:
    case iso::IsoError::Io:
        break;
    }
    // The code is a read fault even with write true; only the flag follows the caller.
    return criticalError(CRIT_READ_FAULT, write);
}

Outcome faultOutcome(FaultKind kind, FaultOp op) {
    bool write = isWriteOp(op);
    switch (kind) {
    case FaultKind::NoMedium:
        return criticalError(CRIT_NOT_READY, write);
    case FaultKind::WriteProtect:
        return criticalError(CRIT_WRITE_PROTECTED, true);
    case FaultKind::ReadError:
        return criticalError(CRIT_READ_FAULT, false);
    case FaultKind::WriteError:
        return criticalError(CRIT_WRITE_FAULT, true);
    case FaultKind::DiskFull:
        // Any other call, such as Create, leaves the switch and is denied access below.
        if (op == FaultOp::Write) return success(); // nothing more fits: a short write
        break;
    case FaultKind::AccessDenied:
        break;
    case FaultKind::UnknownUnit:
        return criticalError(CRIT_UNKNOWN_UNIT, write);
    case FaultKind::UnknownCommand:
        return criticalError(CRIT_UNKNOWN_COMMAND, write);
    case FaultKind::DataError:
        return criticalError(CRIT_DATA_ERROR, write);
    case FaultKind::BadLength:
        return criticalError(CRIT_BAD_LENGTH, write);
    case FaultKind::SeekError:
        return criticalError(CRIT_SEEK_ERROR, write);
    case FaultKind::NotDosDisk:
        return criticalError(CRIT_NOT_DOS_DISK, write);
    case FaultKind::SectorNotFound:
        return criticalError(CRIT_SECTOR_NOT_FOUND, write);
    case FaultKind::OutOfPaper:
        return criticalError(CRIT_OUT_OF_PAPER, write);
    case FaultKind::GeneralFailure:
        return criticalError(CRIT_GENERAL_FAILURE, write);
    case FaultKind::InvalidDiskChange:
        return criticalError(CRIT_INVALID_DISK_CHANGE, write);
    }
    // DiskFull outside a write and AccessDenied end here, as a plain error with critical false.
    return failure(DOSERR_ACCESS_DENIED);
}

} // namespace vpc::dosimpl
