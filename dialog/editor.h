// The line editor: editField edits a copy of the caller's text in a
// fixed-width field written straight into video memory: insert mode,
// horizontal scrolling, and a fresh default text that the first printable
// key replaces. The caller's text changes only when the editor ends with
// Enter. The hardware cursor is shown while the editor runs and restored
// afterwards from the cursor stack (left as it is when the stack was full).
#ifndef DIALOG_EDITOR_H
#define DIALOG_EDITOR_H

#include <stdint.h>

#include "dialog/color_scheme.h"

const int16_t EDIT_MAX_LEN = 128;

// The editor's state.
struct EditorState {
    // The text being edited: at most EDIT_MAX_LEN characters and the
    // terminator.
    char editBuffer[EDIT_MAX_LEN + 1];
    // Drawn in every field cell beyond the end of the text (FAh, a centred
    // dot).
    uint8_t fieldFillChar;
};
extern EditorState editor;

// Edits buffer in the field of width cells at screen row, column (from 1).
// 1: ended by Enter, buffer holds the edited text. 0: ended by Esc, buffer
// unchanged. maxLen is taken as at most 128; buffer must hold at least
// min(maxLen, 128) + 1 bytes and a default of at most 128 characters.
int16_t editField(char *buffer, int16_t row, int16_t column, int16_t width, int16_t maxLen,
                  const ColorScheme *scheme);

// Puts the editor's state back to its start record.
void editorReset(void);

#endif
