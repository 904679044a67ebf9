// Errors and faults (inside the service): the outcome of one attempt of a
// DOS call, the mapping of host and image reader errors to DOS ones, and
// the injected faults that stand in for a failing disk.
#ifndef PLATFORM_DOSFS_ERRORS_H
#define PLATFORM_DOSFS_ERRORS_H

#include <cstdint>

#include "platform/dosfs/codes.h"
#include "platform/dosfs/faults.h"

namespace vpc::iso {
enum class IsoError;
}

namespace vpc::dosimpl {

struct Outcome {
    int16_t error = 0;     // DOS error code when not critical
    bool critical = false; // a critical error with code, raised through 24h
    uint8_t code = 0;
    bool write = false;
    bool failed() const { return critical || error != 0; }
};
inline Outcome success() {
    return Outcome{};
}
inline Outcome failure(int16_t error) {
    return Outcome{error, false, 0, false};
}
inline Outcome criticalError(uint8_t code, bool write) {
    return Outcome{0, true, code, write};
}
// The outcome of a host errno; notFound is the DOS code for a missing entry.
Outcome fromErrno(int err, bool write, int16_t notFound);
// The outcome of an error of the image reader: damage, no image and a
// failed read are read faults; notFound as for fromErrno.
Outcome fromIsoError(iso::IsoError e, bool write, int16_t notFound);

// The outcome an injected fault gives op. A full disk in a write stores
// nothing and reports no error: a short write.
Outcome faultOutcome(FaultKind kind, FaultOp op);

} // namespace vpc::dosimpl

#endif
