// Inside the window module: the view of the top window.
#ifndef WINDOW_VIEW_H
#define WINDOW_VIEW_H

#include <stdint.h>

#include "screen/screen.h"
#include "window/window.h"

// The view that output goes to, or null when no window is open.
inline WindowView *topView(void) {
    return windows.windowTop ? &windows.windowTop->views[windows.windowTop->activeView] : nullptr;
}

// Whether the view has a text area of at least one cell.
inline bool hasTextArea(const WindowView *v) {
    return v->rows - 2 >= 1 && v->cols - 2 >= 1;
}

#endif
