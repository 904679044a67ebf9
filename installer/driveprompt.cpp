// askSourceDrive and askTargetDrive: one loop with the texts of each.
#include "installer/driveprompt.h"

#include "dialog/msgbox.h"
#include "dialog/prompt.h"
#include "installer/schemes.h"
#include "installer/texts.h"
#include "platform/api/runtime.h"
#include "screen/screen.h"

// Both prompts share one loop, which edits the caller's buffer in place, upper-cases the entry and
// asks again after a floppy letter. A constant record per drive supplies the texts. The reset
// copies the start record back over the shared drive strings.
static constexpr InstallerState installerAtStart = {"D", "C"};

InstallerState installer = installerAtStart;

namespace {

// Must stay below DRIVE_STRING_SIZE, since the buffer also holds the terminator.
const int16_t DRIVE_LETTER_MAX = 1;

struct DrivePrompt {
    const char *prompt;
    const char *title;
    const char *refusal;
};

const DrivePrompt sourcePrompt = {sourcePromptText, sourcePromptTitle, sourceFloppyText};
const DrivePrompt targetPrompt = {targetPromptText, targetPromptTitle, targetFloppyText};

int16_t askDrive(const DrivePrompt &texts, char *buffer) {
    statusText(cancelStatusText);
    for (;;) {
        if (promptBox(texts.prompt, buffer, DRIVE_LETTER_MAX, texts.title, &promptScheme) == 0)
            return 0;
        strUpper(buffer);
        // Upper-casing first makes two comparisons enough: "b" becomes "B" and is refused.
        if (strCompare(buffer, "A") != 0 && strCompare(buffer, "B") != 0) return 1;
        messageBox(texts.refusal, nullptr, BUTTONS_OK, &floppyScheme);
    }
}

} // namespace

int16_t askSourceDrive(char *buffer) {
    return askDrive(sourcePrompt, buffer);
}

int16_t askTargetDrive(char *buffer) {
    return askDrive(targetPrompt, buffer);
}

void installerReset(void) {
    installer = installerAtStart;
}
