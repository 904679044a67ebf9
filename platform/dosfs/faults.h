// Fault injection for the DOS file service: makes chosen calls fail as a
// real disk would, for tests and the fuzzer. A fault names the call it
// hits, which of its coming attempts (counted from now, a Retry after a
// critical error being one more attempt), what goes wrong and how many
// attempts in a row it lasts. Faults are cleared by dosServiceReset.
#ifndef PLATFORM_DOSFS_FAULTS_H
#define PLATFORM_DOSFS_FAULTS_H

#include <cstdint>

namespace vpc {

enum class FaultOp {
    SelectDrive, // 0Eh: the drive is then not selected
    MakeDir,
    ChangeDir,
    FindFirst,
    FindNext,
    Open,
    Create,
    Read,
    Write,
    Close,
    Delete,
    CurrentDir, // 47h
};

// The critical errors by the codes of platform/api/critical.h.
enum class FaultKind {
    NoMedium,     // CRIT_NOT_READY
    WriteProtect, // CRIT_WRITE_PROTECTED
    ReadError,    // CRIT_READ_FAULT
    WriteError,   // CRIT_WRITE_FAULT
    DiskFull,     // a write stores nothing (done = 0, no error); elsewhere access denied
    AccessDenied, // error 5, no critical error
    // The other critical errors a disk's driver may report:
    UnknownUnit,       // CRIT_UNKNOWN_UNIT
    UnknownCommand,    // CRIT_UNKNOWN_COMMAND
    DataError,         // CRIT_DATA_ERROR
    BadLength,         // CRIT_BAD_LENGTH
    SeekError,         // CRIT_SEEK_ERROR
    NotDosDisk,        // CRIT_NOT_DOS_DISK
    SectorNotFound,    // CRIT_SECTOR_NOT_FOUND, what a kernel passes for a failing BIOS disk call
    OutOfPaper,        // CRIT_OUT_OF_PAPER
    GeneralFailure,    // CRIT_GENERAL_FAILURE
    InvalidDiskChange, // CRIT_INVALID_DISK_CHANGE
};

// The nth coming attempt of op (1 = the next one) and the times - 1
// attempts after it fail with kind. drive: a letter to hit only that
// drive, or 0 for any. At most 64 faults are held; false when full.
bool injectFault(FaultOp op, int nth, FaultKind kind, int times = 1, char drive = 0);
// Types the key word (into the type-ahead buffer) just before the nth
// coming attempt of op, as a user pressing a key while the program works:
// the calls after it find the key waiting. It takes a slot until then.
bool injectKey(FaultOp op, int nth, uint16_t word, char drive = 0);
void clearFaults();
// Attempts of op made since the service was reset (for tests).
int faultOpCount(FaultOp op);

namespace dosimpl { // inside the service

// Counts an attempt of op on drive; when an injected fault hits it, true
// with its kind in *kind.
bool takeFault(FaultOp op, int drive, FaultKind *kind);
void faultsReset(); // clears the faults and the counts of attempts

} // namespace dosimpl

} // namespace vpc

#endif
