// The reset functions of the system's modules, declared weak: a fuzzer
// links only the folders it needs.
#include "fuzz/system_reset.h"

// Calls the reset function of each listed module that is linked in, in the order of this list. The
// list is expanded twice, once to declare the functions and once to call them, so a new module
// needs just one entry here.
#define KELD_FUZZ_RESETS(X)                                                                        \
    X(screenReset)                                                                                 \
    X(keyboardReset)                                                                               \
    X(soundReset)                                                                                  \
    X(windowReset)                                                                                 \
    X(msgboxReset)                                                                                 \
    X(promptReset)                                                                                 \
    X(hooksReset)                                                                                  \
    X(clockReset)                                                                                  \
    X(installerReset)
// An undefined weak function does not stop the link; its address is null instead.
#define KELD_FUZZ_DECLARE(name) extern void name(void) __attribute__((weak));
KELD_FUZZ_RESETS(KELD_FUZZ_DECLARE)

namespace fuzz {

void resetSystem() {
// The test of the address skips modules that are not linked, where a call would jump to null.
#define KELD_FUZZ_CALL(name)                                                                       \
    if (name) name();
    KELD_FUZZ_RESETS(KELD_FUZZ_CALL)
}

} // namespace fuzz
