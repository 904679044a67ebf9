// installerMain: start-up, terms, desktop, the drive prompts with their
// checks, the installation, and the outcome.
#include "installer/installer.h"

#include "dialog/msgbox.h"
#include "hooks/clock.h"
#include "hooks/hooks.h"
#include "platform/api/runtime.h"
#include "screen/screen.h"

namespace {

const int16_t CHOICE_RETRY = 1;
const int16_t EXIT_SUCCESS_VALUE = 0;
const int16_t EXIT_FAILURE_VALUE = -1;

struct Outcome {
    const char *text;
    int16_t value;
};

const Outcome cancelled = {cancelledText, EXIT_FAILURE_VALUE};
const Outcome successful = {successText, EXIT_SUCCESS_VALUE};
const Outcome failed = {failedText, EXIT_FAILURE_VALUE};

// Asks both drives until they differ; then installs.
const Outcome &askAndInstall() {
    for (;;) {
        if (askSourceDrive(installer.sourceDrive) == 0) return cancelled;
        if (askTargetDrive(installer.targetDrive) == 0) return cancelled;
        if (strCompare(installer.sourceDrive, installer.targetDrive) != 0) break;
        if (messageBox(sameDriveText, sameDriveTitle, BUTTONS_RETRY_CANCEL, &mainScheme) !=
            CHOICE_RETRY)
            return cancelled;
    }
    return installFiles(installer.targetDrive, installer.sourceDrive) != 0 ? successful : failed;
}

} // namespace

int16_t installerMain(void) {
    detectVideo();
    installHooks(&mainScheme);
    if (showTerms() != 0) {
        showCursor(1); // back at the DOS prompt with a visible cursor
        return EXIT_FAILURE_VALUE;
    }
    paintDesktop();

    const Outcome &outcome = askAndInstall();
    statusText(doneStatusText);
    messageBox(outcome.text, nullptr, BUTTONS_OK, &mainScheme);
    // The clock stops before the last clear so that no tick paints it on
    // the cleared screen; the exit-time list then finds it stopped.
    clockStop();
    screen.textAttr = 0x07;
    clearScreen();
    showCursor(1);
    return outcome.value;
}
