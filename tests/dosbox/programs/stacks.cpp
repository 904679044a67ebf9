// STACKS.COM: INSTALL.COM that writes, after the installer's run and before
// the exit-time list, the deepest use of its stacks to standard output:
// "main N bytes, 1Bh N, 1Ch N, 23h N, 24h N" (a handler's own stack is used
// only when it interrupts a foreign stack).
#include "hooks/clock.h"
#include "hooks/hooks.h"
#include "installer/installer.h"
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/dos/stack_depth.h"

extern "C" [[noreturn]] void programMain(void) {
    int16_t status = installerMain();
    char line[96];
    int16_t n =
        formatText(line, sizeof line, "main %u bytes, 1Bh %u, 1Ch %u, 23h %u, 24h %u\r\n",
                   mainStackDepth(), handlerStackDepth(breakHandler), handlerStackDepth(clockTick),
                   handlerStackDepth(ctrlCHandler), handlerStackDepth(criticalErrorHandler));
    uint16_t done = 0;
    dosWrite(1, line, uint16_t(n), &done);
    exitProgram(status);
}
