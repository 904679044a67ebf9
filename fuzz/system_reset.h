// Puts every module of the system back to its start state, so that many
// programs can run one after another in one fuzzing process.
#ifndef FUZZ_SYSTEM_RESET_H
#define FUZZ_SYSTEM_RESET_H

#include "tests/support/system_reset.h"

namespace fuzz {

inline void resetSystem() {
    resetSystemModules();
}

} // namespace fuzz

#endif
