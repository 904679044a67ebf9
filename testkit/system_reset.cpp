// The one list of the resets of the system's modules: every module of the
// system's folders that keeps state names its reset here. The calls are
// plain, so a name that exists nowhere does not link; and
// scripts/check-resets.sh (the test resets.check) fails for state that no
// reset on this list, or on the virtual PC's power-on, puts back.
#include "testkit/system_reset.h"

#include "dialog/editor.h"
#include "dialog/msgbox.h"
#include "hooks/clock.h"
#include "hooks/hooks.h"
#include "installer/driveprompt.h"
#include "screen/screen.h"
#include "window/window.h"

void resetSystemModules() {
    screenReset();
    windowReset();
    msgboxReset();
    editorReset();
    hooksReset();
    clockReset();
    installerReset();
}
