// The frame of every DOS call (inside the service). A call begins with
// enterCall (the delivery point and, with the break state on, a waiting
// Ctrl-C), then runs its
// attempts through dosAttempts, naming its fault operation and drive: the
// frame counts the attempt and applies an injected fault in its place,
// raises the critical error an attempt ends in and tries again while the
// answer is Retry.
#ifndef PLATFORM_DOSFS_CALL_H
#define PLATFORM_DOSFS_CALL_H

#include "platform/dosfs/errors.h"

namespace vpc::dosimpl {

// Start of every DOS call: delivery point and, with the break state on, a
// waiting Ctrl-C. (DOS looks for one at its character I/O whatever the
// state; the service has no character I/O.)
void enterCall();
// Start of every attempt: what the last one saw of the drives' paths is
// looked at anew.
void beginAttempt();
// Raises 24h for a critical error on drive; true when the answer is Retry.
bool askRetry(int drive, const Outcome &o);
// No critical-error handler is running, and the break state is the
// machine's start value (breakOn).
void callReset();

// Runs attempt (returning an Outcome) as op on drive until it does not end
// in a critical error answered Retry; the DOS error code, 0 on success.
template <class F> int16_t dosAttempts(FaultOp op, int drive, F attempt) {
    for (;;) {
        FaultKind kind;
        beginAttempt();
        Outcome o = takeFault(op, drive, &kind) ? faultOutcome(kind, op) : attempt();
        if (!o.critical) return o.error;
        if (!askRetry(drive, o)) return DOSERR_FAIL_ON_INT24;
    }
}

} // namespace vpc::dosimpl

#endif
