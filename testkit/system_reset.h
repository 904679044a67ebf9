// Puts every module of the system back to its start state, so that many
// programs can run one after another in one process (the tests' machines,
// the fuzzers). The services under the system (the machine, the runtime,
// the DOS file service) start afresh at each power-on instead.
#ifndef TESTKIT_SYSTEM_RESET_H
#define TESTKIT_SYSTEM_RESET_H

// Calls the reset of every module of the system's folders.
void resetSystemModules();

#endif
