// The window stack: opening (clamping, memory, save, frame, shadow, cursor)
// and closing windows, from the heap or the static pool.
#include <stddef.h>

#include "platform/api/runtime.h"
#include "screen/screen.h"
#include "window/view.h"
#include "window/window.h"

namespace {
const char FATAL_POOL_TEXT[] = "Fatal error : wopen() out of static memory";

// Saved-cell blocks in the pool are rounded up to the record's alignment,
// so that a record taken after them is properly aligned.
const uint16_t POOL_ALIGN = alignof(Window);

[[noreturn]] void fatalPoolStop(void) {
    screen.textAttr = 0x07;
    clearScreen();
    vputs(FATAL_POOL_TEXT);
    exitProgram(255);
}

int16_t shadowOf(int16_t flags) {
    return (flags & WIN_SHADOW) ? 1 : 0;
}

void drawShadow(int16_t row, int16_t col, int16_t height, int16_t width) {
    seekCell(int16_t(row + height), int16_t(col + 1));
    vputattrn(windows.shadowAttr, width);
    for (int16_t r = int16_t(row + 1); r <= row + height; r++) {
        seekCell(r, int16_t(col + width));
        vputattr(windows.shadowAttr);
    }
}
} // namespace

int16_t wopen(int16_t row, int16_t col, int16_t height, int16_t width, int16_t attr,
              int16_t flags) {
    int16_t s = shadowOf(flags);
    if (height < 3) height = 3;
    if (width < 3) width = 3;
    if (row < 1) row = 1;
    if (col < 1) col = 1;
    if (row + height - 1 + s > screen.screenRows) height = int16_t(screen.screenRows - row - s + 1);
    if (col + width - 1 + s > screen.screenCols) width = int16_t(screen.screenCols - col - s + 1);
    // A window that starts beyond the screen keeps no cell of it: it is
    // still pushed, so that its close pairs with this open, but it saves
    // and draws nothing.
    bool onScreen = height >= 1 && width >= 1;
    int16_t saveBytes = onScreen ? int16_t(2 * (height + s) * (width + s)) : 0;

    Window *w;
    uint16_t *saveBuf = nullptr;
    if (flags & WIN_STATIC) {
        w = static_cast<Window *>(poolAlloc(int16_t(sizeof(Window))));
        if (!w) fatalPoolStop();
        if (onScreen) {
            int16_t rounded = int16_t((saveBytes + POOL_ALIGN - 1) / POOL_ALIGN * POOL_ALIGN);
            saveBuf = static_cast<uint16_t *>(poolAlloc(rounded));
        }
    } else {
        w = static_cast<Window *>(heapAlloc(sizeof(Window)));
        if (!w) return 0;
        if (onScreen) {
            saveBuf = static_cast<uint16_t *>(heapAlloc(size_t(saveBytes)));
            if (!saveBuf) {
                heapFree(w);
                return 0;
            }
        }
    }

    w->below = windows.windowTop;
    windows.windowTop = w;
    w->saveBuf = saveBuf;
    if (saveBuf) saveCells(saveBuf, row, col, int16_t(height + s), int16_t(width + s));

    screen.textAttr = uint16_t(attr);
    if (onScreen) {
        drawFrame(row, col, height, width);
        if (s) drawShadow(row, col, height, width);
    }

    w->savedCursorPos = int16_t(getCursorPos());
    w->savedCursorShape = int16_t(getCursorShape());
    w->row = row;
    w->col = col;
    w->height = height;
    w->width = width;
    w->flags = flags;
    w->frameAttr = attr;
    w->viewCount = 1;
    w->activeView = 0;
    WindowView &v = w->views[0];
    v.top = row;
    v.left = col;
    v.rows = height;
    v.cols = width;
    v.cursorRow = 0;
    v.cursorCol = 0;
    v.attr = attr;

    if (flags & WIN_CURSOR)
        showCursor(1);
    else
        setCursorPos(int16_t(screen.screenRows + 1), 1); // out of sight, shape unchanged
    wclear();
    return 1;
}

void wclose(void) {
    Window *w = windows.windowTop;
    if (!w) return;
    windows.windowTop = w->below;
    bool isStatic = (w->flags & WIN_STATIC) != 0;
    if (w->saveBuf) {
        int16_t s = shadowOf(w->flags);
        restoreCells(w->saveBuf, w->row, w->col, int16_t(w->height + s), int16_t(w->width + s));
        if (isStatic)
            poolRelease(w->saveBuf);
        else
            heapFree(w->saveBuf);
    }
    uint16_t pos = uint16_t(w->savedCursorPos);
    setCursorPos(int16_t(pos >> 8), int16_t(pos & 0xFF));
    setCursorShape(uint16_t(w->savedCursorShape));
    if (isStatic)
        poolRelease(w);
    else
        heapFree(w);
}

void wcloseall(void) {
    while (windows.windowTop)
        wclose();
}
