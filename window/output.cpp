// Text output into the top window: the view cursor, characters with their
// control characters, clipping, wrapping and scrolling, the title and
// formatted text.
#include <stdarg.h>
#include <stddef.h>

#include "platform/api/runtime.h"
#include "screen/screen.h"
#include "window/view.h"
#include "window/window.h"

const uint8_t titleChars[3] = {0xB5, 0xC6, 0xCD};
char formatBuf[FORMAT_BUF_SIZE];

namespace {
const int16_t BACKSPACE = 0x08;
const int16_t TAB = 0x09;
const int16_t LINE_FEED = 0x0A;
const int16_t CARRIAGE_RETURN = 0x0D;

// The cells left on the cursor's line of the text area, from the cursor
// on; 0 when the cursor lies outside the text area.
int16_t roomAtCursor(const WindowView *v) {
    if (uint16_t(v->cursorRow) >= uint16_t(v->rows - 2) ||
        uint16_t(v->cursorCol) >= uint16_t(v->cols - 2))
        return 0;
    return int16_t(v->cols - 2 - v->cursorCol);
}

void seekCursor(const WindowView *v) {
    seekCell(int16_t(v->top + 1 + v->cursorRow), int16_t(v->left + 1 + v->cursorCol));
}

// Whether output wraps (WIN_WRAP, when the caller allows it) and the cursor
// has reached the right edge: then a new line follows.
bool wrapsNow(const WindowView *v, bool wrap) {
    return wrap && (windows.windowTop->flags & WIN_WRAP) &&
           uint16_t(v->cursorCol) >= uint16_t(v->cols - 2);
}

// A printable character at the view cursor, dropped outside the text area;
// with WIN_WRAP (when wrap allows it) a new line follows once the cursor
// reaches the right edge.
void putPrintable(WindowView *v, int16_t ch, bool wrap) {
    if (roomAtCursor(v) > 0) {
        seekCursor(v);
        vputcell(uint16_t((v->attr & 0xFF) << 8 | (ch & 0xFF)));
        v->cursorCol++;
    }
    if (wrapsNow(v, wrap)) wnewline();
}
} // namespace

void wgotoxy(int16_t row, int16_t col) {
    WindowView *v = topView();
    if (!v) return;
    v->cursorRow = row >= 1 ? int16_t(row - 1) : 0;
    v->cursorCol = col >= 1 ? int16_t(col - 1) : 0;
    if (windows.windowTop->flags & WIN_CURSOR) wsyncursor();
}

void wnewline(void) {
    WindowView *v = topView();
    if (!v || !hasTextArea(v)) return;
    if (v->cursorRow + 1 < v->rows - 2) {
        v->cursorRow++;
    } else {
        screen.textAttr = uint16_t(v->attr);
        scrollRegion(1, int16_t(v->top + 1), int16_t(v->left + 1), int16_t(v->rows - 2),
                     int16_t(v->cols - 2));
    }
    v->cursorCol = 0;
}

void wputc(int16_t ch) {
    WindowView *v = topView();
    if (!v || !hasTextArea(v)) return;
    switch (ch & 0xFF) {
    case BACKSPACE:
        // Blanks the cell left of the cursor and stays on it. The blank
        // takes no wrap: backspace never leaves its line.
        if (v->cursorCol > 0) {
            v->cursorCol--;
            putPrintable(v, ' ', false);
            v->cursorCol--;
        }
        break;
    case TAB:
        wputcn(' ', int16_t(tabWidth - v->cursorCol % tabWidth));
        break;
    case LINE_FEED:
    case CARRIAGE_RETURN:
        wnewline();
        break;
    default:
        putPrintable(v, ch, true);
        break;
    }
    if (windows.windowTop->flags & WIN_CURSOR) wsyncursor();
}

namespace {
// The control characters of window output all lie below the blank, so one
// compare settles almost every character of a text.
bool isPrintable(uint8_t c) {
    return c > CARRIAGE_RETURN ||
           (c != BACKSPACE && c != TAB && c != LINE_FEED && c != CARRIAGE_RETURN);
}

// The number of printable characters at the start of text.
int16_t printableRun(const char *text) {
    const char *p = text;
    for (;; p++) {
        uint8_t c = uint8_t(*p);
        if (c <= CARRIAGE_RETURN && (c == 0 || !isPrintable(c))) break;
    }
    return int16_t(p - text);
}
} // namespace

// Runs of printable characters go to the screen as one row of cells each,
// as far as the text area reaches, with the same wrapping, clipping and
// cursor as character by character; control characters go through wputc.
void wputs(const char *text) {
    if (!windows.windowTop) return;
    while (*text) {
        if (!isPrintable(uint8_t(*text))) {
            wputc(uint8_t(*text++));
            continue;
        }
        WindowView *v = topView();
        if (!hasTextArea(v)) return;
        int16_t run = printableRun(text);
        bool wrap = (windows.windowTop->flags & WIN_WRAP) != 0;
        while (run > 0) {
            int16_t room = roomAtCursor(v);
            int16_t n = run < room ? run : room;
            if (n > 0) {
                seekCursor(v);
                vputrun(text, n, uint8_t(v->attr));
                v->cursorCol = int16_t(v->cursorCol + n);
            } else if (!wrap) {
                n = run; // nothing of the run fits: all of it dropped
            } else {
                n = 1; // dropped, then the new line below
            }
            text += n;
            run = int16_t(run - n);
            if (wrapsNow(v, wrap)) wnewline();
        }
        if (windows.windowTop->flags & WIN_CURSOR) wsyncursor();
    }
}

void wputcn(int16_t ch, int16_t n) {
    for (int16_t i = 0; i < n; i++)
        wputc(ch);
}

void wsetattr(int16_t attr) {
    WindowView *v = topView();
    if (v) v->attr = attr;
}

void wtitle(const char *title) {
    WindowView *v = topView();
    if (!v) return;
    screen.textAttr = uint16_t(windows.windowTop->frameAttr);
    int16_t inner = int16_t(v->cols - 2);
    seekCell(v->top, int16_t(v->left + 1));
    vputcn(titleChars[2], inner);
    if (!title) return;
    size_t len = strLength(title);
    int16_t n = len + 4 < size_t(inner > 0 ? inner : 0) ? int16_t(len + 4) : inner;
    seekCell(v->top, int16_t(v->left + 1 + (inner - n) / 2));
    for (int16_t i = 0; i < n; i++) {
        if (i == 0)
            vputc(titleChars[0]);
        else if (i == n - 1)
            vputc(titleChars[1]);
        else if (i == 1 || i == n - 2)
            vputc(' ');
        else
            vputc(uint8_t(title[i - 2]));
    }
}

// A text longer than the buffer holds is cut to its first 133 characters.
void wprintf(WindowOutput out, const char *format, ...) {
    if (!windows.windowTop) return;
    va_list args;
    va_start(args, format);
    formatTextV(formatBuf, FORMAT_BUF_SIZE, format, args);
    va_end(args);
    out(formatBuf);
}
