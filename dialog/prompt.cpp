// The prompt dialog: a window with a title, a prompt and a bracketed field
// in which the line editor runs. Like the message box it takes its window
// from the static pool.
#include "dialog/prompt.h"

#include "dialog/editor.h"
#include "platform/api/runtime.h"
#include "screen/screen.h"
#include "window/window.h"

namespace {

// The prompt's row of the text area: a blank margin, the prompt, the opening
// of the field, the field, the closing bracket and a blank margin.
const char FIELD_OPENING[] = ": [";
const char FIELD_CLOSING = ']';
const int16_t MARGIN = 1;
const int16_t OPENING_LEN = int16_t(sizeof FIELD_OPENING - 1);
const int16_t CLOSING_LEN = 1;
const int16_t FRAME_CELLS = 2;      // the frame's columns, or rows, around the text area
const int16_t PROMPT_ROW = 2;       // of the three text rows
const int16_t PROMPT_HEIGHT = 5;    // three text rows in the frame
const int16_t SCREEN_SPARE = 10;    // columns beside the widest window
const int16_t FIELD_SPARE_CELL = 1; // the cell after maxLen characters

} // namespace

int16_t promptBox(const char *prompt, char *buffer, int16_t maxLen, const char *title,
                  const ColorScheme *scheme) {
    // Widths count cells of the text area.
    int16_t promptLen = (int16_t)strLength(prompt);
    int16_t field = maxLen + FIELD_SPARE_CELL;
    int16_t width = MARGIN + promptLen + OPENING_LEN + field + CLOSING_LEN + MARGIN;
    int16_t widest = screen.screenCols - SCREEN_SPARE;
    if (width > widest) {
        field -= width - widest; // the field shrinks and the editor scrolls
        width = widest;
    }
    int16_t top = (screen.screenRows - PROMPT_HEIGHT) / 2 + 1;
    int16_t left = (screen.screenCols - (width + FRAME_CELLS)) / 2 + 1;
    wopen(top, left, PROMPT_HEIGHT, width + FRAME_CELLS, scheme->normal, WIN_SHADOW | WIN_STATIC);
    wtitle(title);
    // Columns of the text area, from 1.
    int16_t promptCol = 1 + MARGIN;
    int16_t fieldCol = promptCol + promptLen + OPENING_LEN;
    wgotoxy(PROMPT_ROW, promptCol);
    wputs(prompt);
    wputs(FIELD_OPENING);
    wgotoxy(PROMPT_ROW, fieldCol + field);
    wputc(FIELD_CLOSING);
    // The text area starts one row and one column inside the frame.
    int16_t result = editField(buffer, top + PROMPT_ROW, left + fieldCol, field, maxLen, scheme);
    wclose();
    return result;
}
