// The colours of a dialog, shared by the message box, the prompt dialog and
// their callers: four text attributes, one for each part of a dialog.
#ifndef DIALOG_COLOR_SCHEME_H
#define DIALOG_COLOR_SCHEME_H

#include <stdint.h>

// Only the low byte (a text attribute) of each is used. Callers own their
// schemes; the dialogs only read them.
struct ColorScheme {
    uint16_t normal;         // window, text, buttons that are not selected
    uint16_t hotkey;         // hotkey character of a button not selected
    uint16_t selected;       // the selected button; a prompt's fresh default
    uint16_t selectedHotkey; // hotkey character of the selected button
};

#endif
