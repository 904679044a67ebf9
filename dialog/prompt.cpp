// The prompt dialog: a window with a title, a prompt and a bracketed field
// in which the line editor runs. Like the message box it takes its window
// from the static pool.
#include "dialog/prompt.h"

#include "dialog/msgbox.h"
#include "platform/runtime.h"
#include "screen/screen.h"
#include "window/window.h"

int16_t promptBox(const char *prompt, char *buffer, int16_t maxLen, const char *title,
                  const ColorScheme *scheme) {
    int16_t promptLen = (int16_t)strLength(prompt);
    int16_t field = maxLen + 1;
    int16_t width = promptLen + field + 6; // interior width
    int16_t widest = screen.screenCols - 10;
    if (width > widest) {
        field -= width - widest; // the field shrinks and the editor scrolls
        width = widest;
    }
    int16_t top = (screen.screenRows - 5) / 2 + 1;
    int16_t left = (screen.screenCols - (width + 2)) / 2 + 1;
    wopen(top, left, 5, width + 2, scheme->normal, WIN_SHADOW | WIN_STATIC);
    wtitle(title);
    wgotoxy(2, 2);
    wputs(prompt);
    wputs(": [");
    wgotoxy(2, width - 1);
    wputc(']');
    int16_t result = editField(buffer, top + 2, left + promptLen + 5, field, maxLen, scheme);
    wclose();
    return result;
}
