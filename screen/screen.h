// The text screen: the one ScreenState record shared by every writer, video
// detection, direct reads and writes of character cells in video memory
// (paced by the display retrace on a snowing adapter), a block copy of a
// rectangle of cells, the BIOS cursor services with a 10-entry cursor stack,
// BIOS rectangle scrolling, the whole-screen clear and the status line.
//
// Positions count from 1. The cell of row r, column c lies at byte
// cellOffsetOf(r, c) = ((r - 1) * screenCols + (c - 1)) * 2 of videoSeg; every
// writer of video memory addresses cells so and, on a snowing adapter,
// paces each access with retraceBegin and retraceEnd. A cell word holds the
// character in its low byte and the attribute in its high byte.
#ifndef SCREEN_SCREEN_H
#define SCREEN_SCREEN_H

#include <stdint.h>

#include "platform/api/bios.h"

// Cursor shape word: start scan line << 8 | end scan line; bit 2000h hides.
const uint16_t CURSOR_HIDDEN = 0x2000;

// An entry of the cursor stack: shape and position (row << 8 | column,
// from 1).
struct CursorSave {
    uint16_t shape;
    uint16_t position;
};
const int16_t CURSOR_STACK_SIZE = 10;

// The screen module's whole state. The first eight fields describe the
// screen and the next cell operation; the status line and the cursor stack
// follow.
struct ScreenState {
    uint16_t videoSeg;   // B800h colour, B000h monochrome
    uint16_t cellOffset; // byte offset of the next cell operation; always even
    uint16_t textAttr;   // attribute of written characters and blank lines (low byte)
    uint16_t snowCheck;  // nonzero: every cell access waits for a retrace
    int16_t screenRows;
    int16_t screenCols;
    uint16_t videoPage;                        // active display page, for the cursor services
    uint16_t isColor;                          // 0 for an 80x25 monochrome display, else 1
    int16_t statusRow;                         // the status line's row (default 25)
    uint16_t statusAttr;                       // and its attribute (default 70h)
    CursorSave cursorStack[CURSOR_STACK_SIZE]; // oldest first
    int16_t cursorDepth;                       // entries in use
};

extern ScreenState screen;

// Byte offset in videoSeg of the cell at row, col (from 1).
inline uint16_t cellOffsetOf(int16_t row, int16_t col) {
    return uint16_t(((row - 1) * screen.screenCols + (col - 1)) * 2);
}
// Puts cellOffset on the cell at row, col (from 1).
inline void seekCell(int16_t row, int16_t col) {
    screen.cellOffset = cellOffsetOf(row, col);
}

// The pacing of one access to video memory on a snowing adapter (the colour
// adapter's status port, 3DAh, bit 0 set during a retrace). retraceBegin
// waits, interrupts enabled, until the display is being drawn, then masks
// interrupts and waits for the next retrace to begin; the caller makes its
// one access and calls retraceEnd, which enables interrupts again.
const uint16_t CGA_STATUS_PORT = 0x3DA;
const uint8_t STATUS_RETRACE = 0x01;
inline void retraceBegin(void) {
    while (inPort(CGA_STATUS_PORT) & STATUS_RETRACE) {
    }
    disableInterrupts();
    while (!(inPort(CGA_STATUS_PORT) & STATUS_RETRACE)) {
    }
}
inline void retraceEnd(void) {
    enableInterrupts();
}

// Puts the screen module's state back to its start record.
void screenReset(void);

// Fills ScreenState from the BIOS; cellOffset = 0, textAttr untouched.
void detectVideo(void);

// Cell operations at cellOffset; each advances cellOffset by 2.
void vputc(uint16_t ch);      // (textAttr << 8) | ch
void vputcell(uint16_t cell); // the whole word
void vputattr(uint16_t attr); // the attribute byte only
uint16_t vgetcell(void);      // reads the word
void vputs(const char *text); // vputc for each byte up to the zero
// count cells of the bytes at text in attr; in one pass where no retrace
// paces the accesses.
void vputrun(const char *text, int16_t count, uint8_t attr);
void vputcn(uint16_t ch, int16_t count);
void vputattrn(uint16_t attr, int16_t count);

// Copies a rectangle (inclusive, 1-based) of cells, character byte then
// attribute byte, row after row, to the screen. 1, or 0 when the rectangle
// does not lie on the screen (nothing written). cellOffset, textAttr and the
// cursor are not touched.
int16_t vputblock(int16_t left, int16_t top, int16_t right, int16_t bottom, const void *cells);

// BIOS scroll of the rectangle at (top, left): lines > 0 up, < 0 down,
// 0 blanks it; blank lines get textAttr.
void scrollRegion(int16_t lines, int16_t top, int16_t left, int16_t height, int16_t width);
// Blanks the whole screen in textAttr, cursor to (1, 1), cellOffset = 0.
void clearScreen(void);

// BIOS cursor services.
uint16_t getCursorPos(void); // row << 8 | column, from 1
void setCursorPos(int16_t row, int16_t col);
uint16_t getCursorShape(void);
void setCursorShape(uint16_t shape);
void showCursor(int16_t visible); // clears (visible) or sets bit 2000h

// Saves / restores cursor shape and position; 0 when full / empty.
int16_t pushCursor(void);
int16_t popCursor(void);

// The status line.
void setStatusLine(int16_t row, uint16_t attr); // then clearStatusLine
void clearStatusLine(void);
void statusText(const char *text); // a blank, the text, blanks to the end

#endif
