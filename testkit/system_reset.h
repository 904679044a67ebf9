// Puts every module of the system back to its start state, so that many
// programs can run one after another in one process (the tests' machines,
// the fuzzers).
#ifndef TESTKIT_SYSTEM_RESET_H
#define TESTKIT_SYSTEM_RESET_H

// Calls the reset function of every module that is linked in.
void resetSystemModules();

#endif
