// Putting the break and critical-error hooks in and taking them out again.
// The handlers themselves live in handlers.cpp and criterr.cpp.
#include "hooks/hooks.h"

#include "platform/api/dos.h"
#include "platform/api/runtime.h"

// Nothing hooked, no scheme, the disk error's text with drive A.
static constexpr HooksState hooksAtStart = {
    0, 0, nullptr, nullptr, nullptr, 0, nullptr, "Error on drive A:", ""};

HooksState hooks = hooksAtStart;

const uint8_t INT_BREAK = 0x1B;
const uint8_t INT_CTRL_C = 0x23;
const uint8_t INT_CRITICAL = 0x24;

// The exit-time list takes functions without a result.
static void removeHooksAtExit(void) {
    removeHooks();
}

int16_t installHooks(const ColorScheme *scheme) {
    if (hooks.hooksInstalled == 1) return -1;
    hooks.errorScheme = scheme;
    // The break state first: 33h itself looks for no Ctrl-C, and with the
    // state off no later call does (the program makes no character I/O
    // call, where DOS looks whatever the state).
    hooks.oldBreakState = dosGetBreak();
    dosSetBreak(0);
    hooks.oldBreakVector = dosGetVector(INT_BREAK);
    dosSetVector(INT_BREAK, breakHandler);
    hooks.oldCtrlCVector = dosGetVector(INT_CTRL_C);
    dosSetVector(INT_CTRL_C, ctrlCHandler);
    hooks.oldCriticalVector = dosGetVector(INT_CRITICAL);
    dosSetVector(INT_CRITICAL, criticalErrorHandler);
    hooks.hooksInstalled = 1;
    if (hooks.hooksRegistered == 1) return 0;
    hooks.hooksRegistered = 1;
    if (registerAtExit(removeHooksAtExit) != 0) {
        removeHooks();
        hooks.hooksRegistered = 0;
        return -1;
    }
    return 0;
}

int16_t removeHooks(void) {
    if (hooks.hooksInstalled == 0) return -1;
    // Restored whatever the vectors hold now: a later hook is dropped.
    dosSetVector(INT_BREAK, hooks.oldBreakVector);
    dosSetVector(INT_CTRL_C, hooks.oldCtrlCVector);
    dosSetVector(INT_CRITICAL, hooks.oldCriticalVector);
    // The break state last, so that no call of ours meets a Ctrl-C with it on.
    dosSetBreak(hooks.oldBreakState);
    hooks.hooksInstalled = 0;
    return 0;
}

void hooksReset(void) {
    hooks = hooksAtStart;
}
