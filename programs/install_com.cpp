// The entry of INSTALL.COM: the installer's run, then the exit-time list
// and the end through DOS with the installer's status.
#include "installer/installer.h"
#include "platform/api/runtime.h"

extern "C" [[noreturn]] void programMain(void) {
    exitProgram(installerMain());
}
