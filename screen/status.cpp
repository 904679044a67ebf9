// The status line: one row in its own attribute.
#include "screen/screen.h"

void setStatusLine(int16_t row, uint16_t attr) {
    screen.statusRow = row;
    screen.statusAttr = attr;
    clearStatusLine();
}

void clearStatusLine(void) {
    screen.textAttr = screen.statusAttr;
    seekCell(screen.statusRow, 1);
    vputcn(' ', screen.screenCols);
}

// A blank, the text, and blanks up to the last column. A text too long for
// the row is cut at the last column, so nothing lands on the row below.
void statusText(const char *text) {
    screen.textAttr = screen.statusAttr;
    seekCell(screen.statusRow, 1);
    vputc(' ');
    int16_t room = int16_t(screen.screenCols - 1);
    for (; *text && room > 0; text++, room--)
        vputc(uint8_t(*text));
    int16_t col = int16_t((screen.cellOffset / 2) % screen.screenCols + 1);
    if (room > 0) vputcn(' ', int16_t(screen.screenCols - col + 1));
}
