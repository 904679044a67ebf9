// Injected faults: a table of the faults tests and the fuzzer have asked
// for, and the count of attempts of each call.
#include "platform/dosfs/faults.h"
#include "platform/dosfs/errors.h"

namespace vpc {
namespace dosimpl {

namespace {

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
int faultsHeld = 0; // slots made active since the table was last empty

} // namespace

bool takeFault(FaultOp op, int drive, FaultKind *kind) {
    opCounts[int(op)]++;
    if (faultsHeld == 0) return false; // every call asks: most runs inject nothing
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

void faultsReset() {
    for (Fault &f : faults)
        f = Fault{};
    faultsHeld = 0;
    for (int &c : opCounts)
        c = 0;
    criticalErrorReset();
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
        faultsHeld++;
        return true;
    }
    return false;
}

void clearFaults() {
    for (Fault &f : faults)
        f = Fault{};
    faultsHeld = 0;
}

int faultOpCount(FaultOp op) {
    return opCounts[int(op)];
}

} // namespace vpc
