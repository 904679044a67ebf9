// The one-line prompt dialog.
//
// promptBox opens a small framed, shadowed window from the static window
// pool with a title, a prompt and an input field in square brackets, and
// runs the line editor (editor.h) in the field.
#ifndef DIALOG_PROMPT_H
#define DIALOG_PROMPT_H

#include <stdint.h>

#include "dialog/color_scheme.h"

// Asks for one line of text: buffer holds the default on entry and, when
// the result is not 0, the entered text on return; maxLen is the most
// characters the user may type. Returns editField's result.
int16_t promptBox(const char *prompt, char *buffer, int16_t maxLen, const char *title,
                  const ColorScheme *scheme);

#endif
