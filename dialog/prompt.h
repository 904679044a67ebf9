// The one-line prompt dialog and its line editor.
//
// promptBox opens a small framed, shadowed window from the static window
// pool with a title, a prompt and an input field in square brackets, and
// runs editField in it. editField edits a copy of the caller's text in a
// fixed-width field written straight into video memory: insert mode,
// horizontal scrolling, and a fresh default text that the first printable
// key replaces. The caller's text changes only when the editor ends with
// Enter. The hardware cursor is shown while the editor runs and restored
// afterwards.
#ifndef DIALOG_PROMPT_H
#define DIALOG_PROMPT_H

#include <stdint.h>

#include "dialog/msgbox.h"

// The editor works in editBuffer: at most EDIT_MAX_LEN characters and the
// terminator.
const int16_t EDIT_MAX_LEN = 128;
extern char editBuffer[EDIT_MAX_LEN + 1];
// Drawn in every field cell beyond the end of the text (FAh, a centred dot).
extern uint8_t fieldFillChar;

// Asks for one line of text: buffer holds the default on entry and, when
// the result is not 0, the entered text on return; maxLen is the most
// characters the user may type. Returns editField's result.
int16_t promptBox(const char *prompt, char *buffer, int16_t maxLen, const char *title,
                  const ColorScheme *scheme);

// Edits buffer in the field of width cells at screen row, column (from 1).
// 1: ended by Enter, buffer holds the edited text. 0: ended by Esc, buffer
// unchanged. maxLen is taken as at most 128; buffer must hold at least
// min(maxLen, 128) + 1 bytes and a default of at most 128 characters.
int16_t editField(char *buffer, int16_t row, int16_t column, int16_t width, int16_t maxLen,
                  const ColorScheme *scheme);

// Puts the prompt dialog's globals back to their start state.
void promptReset(void);

#endif
