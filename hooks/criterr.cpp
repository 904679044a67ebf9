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

// By position: the text of each code at its index.
static_assert(CRIT_WRITE_PROTECTED == 0 && CRIT_GENERAL_FAILURE == CRITICAL_ERROR_CODES - 1,
              "a text for each code from 00h to 0Ch");
static_assert(CRIT_INVALID_DISK_CHANGE >= CRITICAL_ERROR_CODES,
              "0Fh has no text of its own: it shows CRIT_TEXT_OF_OTHER_CODES");
const char *const criticalErrorTexts[CRITICAL_ERROR_CODES] = {
    "Attempted to write to write-protected disk",          // CRIT_WRITE_PROTECTED
    "Unknown unit (invalid drive number)",                 // CRIT_UNKNOWN_UNIT
    "Drive not ready (no diskette or drive door is open)", // CRIT_NOT_READY
    "Unknown command requested",                           // CRIT_UNKNOWN_COMMAND
    "Data error (CRC)",                                    // CRIT_DATA_ERROR
    "Length of requested structure invalid",               // CRIT_BAD_LENGTH
    "Seek error (move to requested cylinder failed)",      // CRIT_SEEK_ERROR
    "Non-MS-DOS disk",                                     // CRIT_NOT_DOS_DISK
    "Sector not found",                                    // CRIT_SECTOR_NOT_FOUND
    "Printer out of paper",                                // CRIT_OUT_OF_PAPER
    "Write fault",                                         // CRIT_WRITE_FAULT
    "Read fault",                                          // CRIT_READ_FAULT
    "General fault",                                       // CRIT_GENERAL_FAILURE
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
    uint8_t text = code < CRITICAL_ERROR_CODES ? code : CRIT_TEXT_OF_OTHER_CODES;
    formatText(hooks.criticalMessage, sizeof hooks.criticalMessage, criticalFormat, first,
               criticalErrorTexts[text]);
    // The error comes in the middle of the program's work, when keys typed
    // ahead (an Esc or Enter pressed during a long copy) may still wait:
    // the question is answered only by a key pressed once it is shown.
    flushKeys();
    int16_t r =
        messageBox(hooks.criticalMessage, criticalTitle, BUTTONS_RETRY_ABORT, hooks.errorScheme);
    // Only AX carries the answer; every other register is left alone.
    regs->x.ax = r == 1 ? ANSWER_RETRY : ANSWER_FAIL;
}
