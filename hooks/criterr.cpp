// The critical-error handler (24h) and its texts.
//
// DOS enters it in the middle of a failing call, where DOS itself must not
// be called again: the message is formatted into a static buffer and the
// box runs on BIOS services, video memory and the static window pool only.
// Nothing here uses DOS services or the heap.
#include "dialog/msgbox.h"
#include "hooks/hooks.h"
#include "input/keyboard.h"
#include "platform/api/runtime.h"

const char *const criticalErrorTexts[CRITICAL_ERROR_CODES] = {
    "Attempted to write to write-protected disk",
    "Unknown unit (invalid drive number)",
    "Drive not ready (no diskette or drive door is open)",
    "Unknown command requested",
    "Data error (CRC)",
    "Length of requested structure invalid",
    "Seek error (move to requested cylinder failed)",
    "Non-MS-DOS disk",
    "Sector not found",
    "Printer out of paper",
    "Write fault",
    "Read fault",
    "General fault",
};

const char deviceErrorText[] = "Device error";
const char criticalFormat[] = "%s\n%s";
const char criticalTitle[] = "Error";

const uint8_t ERROR_NOT_DISK = 0x80; // AH bit 7: not a disk error
const uint8_t ANSWER_RETRY = 1;
const uint8_t ANSWER_FAIL = 3;

void criticalErrorHandler(Regs *regs) {
    enableInterrupts();
    const char *first;
    if ((regs->h.ah & ERROR_NOT_DISK) == 0) {
        hooks.driveErrorText[DRIVE_LETTER_INDEX] = char(uint8_t('A' + regs->h.al));
        first = hooks.driveErrorText;
    } else {
        first = deviceErrorText;
    }
    uint8_t code = uint8_t(regs->x.di & 0x00FF);
    if (code > CRITICAL_ERROR_CODES - 1) code = CRITICAL_ERROR_CODES - 1;
    formatText(hooks.criticalMessage, sizeof hooks.criticalMessage, criticalFormat, first,
               criticalErrorTexts[code]);
    // The error comes in the middle of the program's work, when keys typed
    // ahead (an Esc or Enter pressed during a long copy) may still wait:
    // the question is answered only by a key pressed once it is shown.
    flushKeys();
    int16_t r =
        messageBox(hooks.criticalMessage, criticalTitle, BUTTONS_RETRY_ABORT, hooks.errorScheme);
    // Only AX carries the answer; every other register is left alone.
    regs->x.ax = r == 1 ? ANSWER_RETRY : ANSWER_FAIL;
}
