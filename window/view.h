// Inside the window module: the view of the top window and cell addressing.
#ifndef WINDOW_VIEW_H
#define WINDOW_VIEW_H

#include <stdint.h>

#include "screen/screen.h"
#include "window/window.h"

// The view that output goes to, or null when no window is open.
inline WindowView *topView(void) {
    return windowTop ? &windowTop->views[windowTop->activeView] : nullptr;
}

// Puts cellOffset on the cell at row, col (from 1).
inline void seekCell(int16_t row, int16_t col) {
    screen.cellOffset = uint16_t(((row - 1) * screen.screenCols + (col - 1)) * 2);
}

// Whether the view has a text area of at least one cell.
inline bool hasTextArea(const WindowView *v) {
    return v->rows - 2 >= 1 && v->cols - 2 >= 1;
}

#endif
