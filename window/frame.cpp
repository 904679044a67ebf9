// Frames, the saving and restoring of covered cells, clearing the text area
// and placing the hardware cursor.
#include "screen/screen.h"
#include "window/view.h"
#include "window/window.h"

void wsetborder(int16_t horizontal, int16_t vertical, int16_t topLeft, int16_t topRight,
                int16_t bottomLeft, int16_t bottomRight) {
    windows.borderChars.horizontal = uint8_t(horizontal);
    windows.borderChars.vertical = uint8_t(vertical);
    windows.borderChars.topLeft = uint8_t(topLeft);
    windows.borderChars.topRight = uint8_t(topRight);
    windows.borderChars.bottomLeft = uint8_t(bottomLeft);
    windows.borderChars.bottomRight = uint8_t(bottomRight);
}

namespace {
// One frame line: its left corner, and unless the frame is one column
// wide, the line and the right corner. A right corner there would land in
// the first cell of the next row, which the window never saved.
void frameLine(int16_t row, int16_t col, int16_t width, uint8_t left, uint8_t right) {
    seekCell(row, col);
    vputc(left);
    if (width < 2) return;
    vputcn(windows.borderChars.horizontal, int16_t(width - 2));
    vputc(right);
}
} // namespace

void drawFrame(int16_t row, int16_t col, int16_t height, int16_t width) {
    frameLine(row, col, width, windows.borderChars.topLeft, windows.borderChars.topRight);
    for (int16_t r = int16_t(row + 1); r <= row + height - 2; r++) {
        seekCell(r, col);
        vputc(windows.borderChars.vertical);
        seekCell(r, int16_t(col + width - 1));
        vputc(windows.borderChars.vertical);
    }
    frameLine(int16_t(row + height - 1), col, width, windows.borderChars.bottomLeft,
              windows.borderChars.bottomRight);
}

void saveCells(uint16_t *buffer, int16_t row, int16_t col, int16_t nrows, int16_t ncols) {
    if (nrows <= 0 || ncols <= 0) return;
    for (int16_t i = 0; i < nrows; i++) {
        seekCell(int16_t(row + i), col);
        for (int16_t j = 0; j < ncols; j++)
            *buffer++ = vgetcell();
    }
}

void restoreCells(const uint16_t *buffer, int16_t row, int16_t col, int16_t nrows, int16_t ncols) {
    if (nrows <= 0 || ncols <= 0) return;
    for (int16_t i = 0; i < nrows; i++) {
        seekCell(int16_t(row + i), col);
        for (int16_t j = 0; j < ncols; j++)
            vputcell(*buffer++);
    }
}

void wclear(void) {
    WindowView *v = topView();
    if (!v) return;
    screen.textAttr = uint16_t(v->attr);
    if (hasTextArea(v))
        scrollRegion(0, int16_t(v->top + 1), int16_t(v->left + 1), int16_t(v->rows - 2),
                     int16_t(v->cols - 2));
    v->cursorRow = 0;
    v->cursorCol = 0;
    if (windows.windowTop->flags & WIN_CURSOR) wsyncursor();
}

void wsyncursor(void) {
    WindowView *v = topView();
    if (!v) return;
    if (uint16_t(v->cursorRow) >= uint16_t(v->rows - 2) &&
        uint16_t(v->cursorCol) >= uint16_t(v->cols - 2))
        setCursorPos(int16_t(screen.screenRows + 1), 1); // parked below the screen
    else
        setCursorPos(int16_t(v->top + v->cursorRow + 1), int16_t(v->left + v->cursorCol + 1));
}
