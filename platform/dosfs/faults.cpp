// Injected faults: a table of the faults tests and the fuzzer have asked
// for, and the count of attempts of each call.
#include "platform/dosfs/faults.h"
#include "platform/host/vpc.h"

namespace vpc {
namespace dosimpl {

namespace {

const int OP_COUNT = int(FaultOp::CurrentDir) + 1;
const int FAULT_SLOTS = 64;

struct Fault {
    bool active = false;
    FaultOp op = FaultOp::Read;
    FaultKind kind = FaultKind::ReadError;
    int drive = -1;   // -1: any
    int skip = 0;     // attempts that pass before it hits
    int times = 0;    // attempts it hits
    uint16_t key = 0; // nonzero: no fault, this key typed at the attempt
};

struct FaultsState {
    Fault faults[FAULT_SLOTS];
    int opCounts[OP_COUNT] = {};
    int faultsHeld = 0; // slots made active since the table was last empty
};
FaultsState state;

} // namespace

bool takeFault(FaultOp op, int drive, FaultKind *kind) {
    state.opCounts[int(op)]++;
    if (state.faultsHeld == 0) return false; // every call asks: most runs inject nothing
    bool hit = false;
    for (Fault &f : state.faults) {
        if (!f.active || f.op != op || (f.drive >= 0 && f.drive != drive)) continue;
        if (f.skip > 0) {
            f.skip--;
            continue;
        }
        if (f.key != 0) {
            pressKey(f.key);
            f.active = false;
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
    state = FaultsState{};
}

} // namespace dosimpl

using namespace dosimpl;

namespace {

bool addFault(const Fault &fault, int nth, char drive) {
    if (nth < 1 || fault.times < 1) return false;
    int d = -1;
    if (drive) {
        char up = (drive >= 'a' && drive <= 'z') ? char(drive - 'a' + 'A') : drive;
        if (up < 'A' || up > 'Z') return false;
        d = up - 'A';
    }
    for (Fault &f : state.faults) {
        if (f.active) continue;
        f = fault;
        f.active = true;
        f.drive = d;
        f.skip = nth - 1;
        state.faultsHeld++;
        return true;
    }
    return false;
}

} // namespace

bool injectFault(FaultOp op, int nth, FaultKind kind, int times, char drive) {
    return addFault(Fault{true, op, kind, -1, 0, times, 0}, nth, drive);
}

bool injectKey(FaultOp op, int nth, uint16_t word, char drive) {
    if (word == 0) return false;
    return addFault(Fault{true, op, FaultKind::ReadError, -1, 0, 1, word}, nth, drive);
}

void clearFaults() {
    for (Fault &f : state.faults)
        f = Fault{};
    state.faultsHeld = 0;
}

int faultOpCount(FaultOp op) {
    return state.opCounts[int(op)];
}

} // namespace vpc
