// Windows: a stack of framed, optionally shadowed text windows that save the
// cells they cover and put them back when they close, with records and saved
// cells from the heap or (WIN_STATIC) from a 4096-byte static pool used as a
// stack; and text output into the top window (cursor, control characters,
// clipping, wrapping and scrolling, title, formatted text).
//
// Every operation acts on the top window (windowTop) and does nothing when
// no window is open. Screen positions count from 1; the view cursor counts
// from 0 within the text area inside the frame.
#ifndef WINDOW_WINDOW_H
#define WINDOW_WINDOW_H

#include <stdarg.h>
#include <stdint.h>

const int16_t WIN_SHADOW = 0x01; // shadow one cell right and below
const int16_t WIN_CURSOR = 0x02; // the hardware cursor follows the view cursor
const int16_t WIN_STATIC = 0x08; // record and saved cells from the static pool
const int16_t WIN_WRAP = 0x10;   // output wraps at the right edge

// The text area of a window and its output state.
struct WindowView {
    int16_t top;       // screen row of the frame line above the text area
    int16_t left;      // screen column of the frame line left of it
    int16_t rows;      // outer height, both frame lines included
    int16_t cols;      // outer width, both frame columns included
    int16_t cursorRow; // output position, from 0 within the text area
    int16_t cursorCol;
    int16_t attr; // attribute of text, cleared and scrolled-in lines
};

struct Window {
    Window *below;            // the window under this one, null for the lowest
    int16_t savedCursorPos;   // cursor position at open (row << 8 | column)
    int16_t savedCursorShape; // cursor shape at open
    int16_t row;              // frame's top-left corner, after clamping
    int16_t col;
    int16_t height; // outer size, frame included, shadow not
    int16_t width;
    int16_t flags;      // the WIN_ bits given to wopen
    int16_t frameAttr;  // attribute of the frame and the title
    uint16_t *saveBuf;  // saved cells, null only for a static window
    int16_t viewCount;  // always 1
    int16_t activeView; // always 0
    WindowView views[1];
};

const int16_t STATIC_POOL_SIZE = 4096;

struct BorderChars {
    uint8_t horizontal;
    uint8_t vertical;
    uint8_t topLeft;
    uint8_t topRight;
    uint8_t bottomLeft;
    uint8_t bottomRight;
};

// The window module's state.
struct WindowState {
    Window *windowTop;       // the top window, null when none is open
    uint16_t shadowAttr;     // 07h
    BorderChars borderChars; // of frames drawn from now on
    uint8_t *poolTop;        // next free byte of staticPool
};
extern WindowState windows;
extern uint8_t staticPool[STATIC_POOL_SIZE];

// Puts the window module's state back to its start record (no window,
// empty pool, double-line borders). Open windows are forgotten, not closed.
void windowReset(void);

// Opens a window on top: 1, or 0 when heap memory ran out (nothing drawn).
// When the static pool has no room for a WIN_STATIC record, the program
// stops with a message and exit status 255.
int16_t wopen(int16_t row, int16_t col, int16_t height, int16_t width, int16_t attr, int16_t flags);
void wclose(void);    // closes the top window, restoring what it covered
void wcloseall(void); // closes every window
void wsetborder(int16_t horizontal, int16_t vertical, int16_t topLeft, int16_t topRight,
                int16_t bottomLeft, int16_t bottomRight);
void wclear(void);     // blanks the text area, view cursor to (0, 0)
void wsyncursor(void); // places the hardware cursor at the view cursor

// Helpers of the window stack.
void *poolAlloc(int16_t n);    // n bytes at poolTop, or null
void poolRelease(void *block); // frees block and everything taken after it
void drawFrame(int16_t row, int16_t col, int16_t height, int16_t width); // in textAttr
void saveCells(uint16_t *buffer, int16_t row, int16_t col, int16_t nrows, int16_t ncols);
void restoreCells(const uint16_t *buffer, int16_t row, int16_t col, int16_t nrows, int16_t ncols);

// Window text output.
const int16_t tabWidth = 8;
// Left bracket, right bracket and fill character of a title line.
extern const uint8_t titleChars[3];
const int16_t FORMAT_BUF_SIZE = 134;
extern char formatBuf[FORMAT_BUF_SIZE];

typedef void (*WindowOutput)(const char *text);

void wgotoxy(int16_t row, int16_t col); // 1-based within the text area
void wputc(int16_t ch);                 // a character or BS, TAB, LF, CR
void wputs(const char *text);
void wputcn(int16_t ch, int16_t n);
void wsetattr(int16_t attr);
void wtitle(const char *title); // null: a plain top frame line
// Formats into formatBuf (at most 133 characters) and passes it to out.
void wprintf(WindowOutput out, const char *format, ...);
void wnewline(void);

#endif
