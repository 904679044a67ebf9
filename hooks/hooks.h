// Break and critical-error hooks.
//
// installHooks takes over interrupts 1Bh (Ctrl-Break), 23h (Ctrl-C) and 24h
// (DOS critical error) so that neither break key stops the program and a
// disk or device failure inside a DOS call is answered by the user in a
// Retry/Abort message box. They also turn DOS's break state off: with it
// on, DOS would echo ^C at the BIOS cursor (kept below the screen, so the
// echo scrolls the whole screen) before it raises 23h. removeHooks gives
// the three vectors and the break state back; it is put on the exit-time
// list the first time the hooks go in.
#ifndef HOOKS_HOOKS_H
#define HOOKS_HOOKS_H

#include <stdint.h>

#include "platform/api/bios.h"
#include "platform/api/critical.h"

struct ColorScheme;

// The second line of the critical-error box: a text for each of the
// thirteen codes, CRIT_WRITE_PROTECTED (00h) to CRIT_GENERAL_FAILURE (0Ch),
// at the code's index.
const int16_t CRITICAL_ERROR_CODES = 13;
extern const char *const criticalErrorTexts[CRITICAL_ERROR_CODES];
// The text of every other code: the general failure's ("General fault").
// So CRIT_INVALID_DISK_CHANGE (0Fh), which came after the thirteen and
// which the file service raises for a disc changed under an open file,
// reads as a general fault, as does any code a driver passes past them.
const uint8_t CRIT_TEXT_OF_OTHER_CODES = CRIT_GENERAL_FAILURE;

// The first line of a disk error is driveErrorText, "Error on drive A:",
// the letter at index 15 patched with the failing drive (it keeps the last
// letter written); of any other error deviceErrorText.
const int16_t DRIVE_LETTER_INDEX = 15;
const int16_t DRIVE_ERROR_SIZE = 18;
extern const char deviceErrorText[];
// The message is "%s\n%s" of the two lines, in a 128-byte buffer.
extern const char criticalFormat[];
extern const char criticalTitle[]; // "Error"
const int16_t CRITICAL_MESSAGE_SIZE = 128;

// The hooks module's state.
struct HooksState {
    uint8_t hooksInstalled;  // 1 while 1Bh, 23h and 24h point at the handlers
    uint8_t hooksRegistered; // 1 once removeHooks is on the exit-time list
    // What the three vectors held when installHooks ran.
    InterruptHandler oldBreakVector;    // 1Bh
    InterruptHandler oldCtrlCVector;    // 23h
    InterruptHandler oldCriticalVector; // 24h
    uint8_t oldBreakState;              // DOS's break state (33h), 1 on
    const ColorScheme *errorScheme;     // of the critical-error box; set by installHooks
    char driveErrorText[DRIVE_ERROR_SIZE];
    char criticalMessage[CRITICAL_MESSAGE_SIZE];
};
extern HooksState hooks;

// 0 when the hooks are in place; -1 when they already were (nothing
// changes, not even the scheme) or the exit-time list is full (the hooks
// are then taken out again).
int16_t installHooks(const ColorScheme *scheme);
// 0 after restoring the saved vectors and break state; -1 when the hooks
// are not in.
int16_t removeHooks(void);

// 1Bh: clears the BIOS break flag, nothing else.
void breakHandler(Regs *regs);
// 23h: returns at once; DOS carries on with the interrupted call.
void ctrlCHandler(Regs *regs);
// 24h: AH bit 7 clear = disk error on drive AL (0 = A), DI low byte the
// error code. Asks Retry/Abort, keys typed before the error thrown away
// first; AX = 1 (retry) or 3 (fail) on return.
// Makes no DOS call and uses no heap.
void criticalErrorHandler(Regs *regs);

// Back to the start record (flags, saved vectors, texts); the machine's
// vectors are not touched.
void hooksReset(void);

#endif
