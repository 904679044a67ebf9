// The reset functions of the system's modules, declared weak: a test
// program or a fuzzer links only the folders it needs.
#include "testkit/system_reset.h"

// The one list behind both the declarations and the calls, so the two cannot drift apart; a name
// added here gets both, and the resets run in this order.
#define KELD_MODULE_RESETS(X)                                                                      \
    X(screenReset)                                                                                 \
    X(keyboardReset)                                                                               \
    X(soundReset)                                                                                  \
    X(windowReset)                                                                                 \
    X(msgboxReset)                                                                                 \
    X(editorReset)                                                                                 \
    X(hooksReset)                                                                                  \
    X(clockReset)                                                                                  \
    X(installerReset)
// A weak name that no linked object defines resolves to address zero instead of failing the link.
#define KELD_DECLARE_WEAK(name) extern void name(void) __attribute__((weak));
KELD_MODULE_RESETS(KELD_DECLARE_WEAK)

void resetSystemModules() {
// The test is of the function's address, so a module left out of the link is passed over rather
// than called through null.
#define KELD_CALL_IF_LINKED(name)                                                                  \
    if (name) name();
    KELD_MODULE_RESETS(KELD_CALL_IF_LINKED)
}
