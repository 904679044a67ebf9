// The exit-time list: functions run last-registered first at every normal
// exit, before the program ends through DOS.
#include "platform/api/dos.h"
#include "platform/api/runtime.h"

static ExitFunction exitList[EXIT_LIST_SIZE];
static int16_t exitCount = 0;

int16_t registerAtExit(ExitFunction fn) {
    if (!fn || exitCount >= EXIT_LIST_SIZE) return -1;
    exitList[exitCount++] = fn;
    return 0;
}

void exitListReset(void) {
    for (int16_t i = 0; i < EXIT_LIST_SIZE; i++)
        exitList[i] = 0;
    exitCount = 0;
}

void exitProgram(int16_t status) {
    // Each entry leaves the list before it runs, so an exit function that
    // itself exits carries on with the rest instead of starting over.
    while (exitCount > 0) {
        ExitFunction fn = exitList[--exitCount];
        exitList[exitCount] = 0;
        fn();
    }
    dosExit(uint8_t(status & 0xFF));
}

void runtimeReset(void) {
    exitListReset();
    streamReset();
}
