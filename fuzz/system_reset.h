// Puts every module of the system back to its start state, so that many
// programs can run one after another in one fuzzing process.
#ifndef FUZZ_SYSTEM_RESET_H
#define FUZZ_SYSTEM_RESET_H

namespace fuzz {

// Calls the reset function of every module that is linked in.
void resetSystem();

} // namespace fuzz

#endif
