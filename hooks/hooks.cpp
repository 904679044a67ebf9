// Putting the break and critical-error hooks in and taking them out again.
// The handlers themselves live in handlers.cpp and criterr.cpp.
#include "hooks/hooks.h"

#include "platform/dos.h"
#include "platform/runtime.h"

uint8_t hooksInstalled = 0;
uint8_t hooksRegistered = 0;
InterruptHandler oldBreakVector = nullptr;
InterruptHandler oldCtrlCVector = nullptr;
InterruptHandler oldCriticalVector = nullptr;
const ColorScheme *errorScheme = nullptr;

const uint8_t INT_BREAK = 0x1B;
const uint8_t INT_CTRL_C = 0x23;
const uint8_t INT_CRITICAL = 0x24;

// The exit-time list takes functions without a result.
static void removeHooksAtExit(void) {
    removeHooks();
}

int16_t installHooks(const ColorScheme *scheme) {
    if (hooksInstalled == 1) return -1;
    errorScheme = scheme;
    oldBreakVector = dosGetVector(INT_BREAK);
    dosSetVector(INT_BREAK, breakHandler);
    oldCtrlCVector = dosGetVector(INT_CTRL_C);
    dosSetVector(INT_CTRL_C, ctrlCHandler);
    oldCriticalVector = dosGetVector(INT_CRITICAL);
    dosSetVector(INT_CRITICAL, criticalErrorHandler);
    hooksInstalled = 1;
    if (hooksRegistered == 1) return 0;
    hooksRegistered = 1;
    if (registerAtExit(removeHooksAtExit) != 0) {
        removeHooks();
        hooksRegistered = 0;
        return -1;
    }
    return 0;
}

int16_t removeHooks(void) {
    if (hooksInstalled == 0) return -1;
    // Restored whatever the vectors hold now: a later hook is dropped.
    dosSetVector(INT_BREAK, oldBreakVector);
    dosSetVector(INT_CTRL_C, oldCtrlCVector);
    dosSetVector(INT_CRITICAL, oldCriticalVector);
    hooksInstalled = 0;
    return 0;
}

void hooksReset(void) {
    hooksInstalled = 0;
    hooksRegistered = 0;
    oldBreakVector = nullptr;
    oldCtrlCVector = nullptr;
    oldCriticalVector = nullptr;
    errorScheme = nullptr;
    driveErrorText[DRIVE_LETTER_INDEX] = 'A';
    criticalMessage[0] = '\0';
}
