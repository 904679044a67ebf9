// The modal message box and its button labels.
//
// messageBox opens a framed, shadowed window from the static window pool in
// the middle of the screen, shows up to 15 centred lines of text under an
// optional title and a row of one to three hotkeyed buttons, runs its own
// key loop and closes the window before it returns. It uses only the BIOS
// keyboard and video services, video memory and the static pool (no heap,
// no DOS call), so the critical-error handler may run it inside a DOS call.
//
// A button label is a zero-terminated string in which '~' stands before the
// hotkey character; the '~' is not drawn and takes no width.
#ifndef DIALOG_MSGBOX_H
#define DIALOG_MSGBOX_H

#include <stdint.h>

#include "dialog/color_scheme.h"

// One row of the button table: 1 to 3 labels, left to right; the pointers
// beyond count are null.
const int16_t MAX_BUTTONS = 3;
struct ButtonSet {
    int16_t count;
    const char *labels[MAX_BUTTONS];
};

// The button sets by number. messageBox returns count - 1 - index of the
// chosen button: 0 is always the last button, and Esc always gives 0.
const int16_t BUTTON_SET_COUNT = 6;
const int16_t BUTTONS_OK = 0;            // OK 0
const int16_t BUTTONS_OK_CANCEL = 1;     // OK 1, Cancel 0
const int16_t BUTTONS_RETRY_CANCEL = 2;  // Retry 1, Cancel 0
const int16_t BUTTONS_RETRY_ABORT = 3;   // Retry 1, Abort 0
const int16_t BUTTONS_YES_NO = 4;        // Yes 1, No 0
const int16_t BUTTONS_YES_NO_CANCEL = 5; // Yes 2, No 1, Cancel 0
extern const ButtonSet buttonSets[BUTTON_SET_COUNT];

// Length of each text line of the current box; its size is the line limit.
const int16_t MSGBOX_MAX_LINES = 15;
extern int16_t lineTable[MSGBOX_MAX_LINES];

// Shows text (lines separated by 0Ah; read, not changed) under title (null:
// a plain top border) with the buttons of set 0-5 in the colours of scheme.
// Returns count - 1 - index of the chosen button.
int16_t messageBox(const char *text, const char *title, int16_t set, const ColorScheme *scheme);

// Writes label at cellOffset with vputc: its characters in textAttr, the
// hotkey character in hotAttr. textAttr is unchanged on return.
void drawHotLabel(const char *label, uint16_t hotAttr);
// Visible length of label: its characters, not counting a '~' that has
// another character after it.
int16_t hotLabelLen(const char *label);
// The character after the first '~' of label, or 0 when there is none.
char hotKeyOf(const char *label);

// Puts the message box's globals back to their start state.
void msgboxReset(void);

#endif
