// The BIOS cursor services, the cursor stack, rectangle scrolling and the
// whole-screen clear.
#include "platform/api/bios.h"
#include "screen/screen.h"

uint16_t getCursorPos(void) {
    Regs r = {};
    r.h.ah = 0x03;
    r.h.bh = uint8_t(screen.videoPage);
    biosInterrupt(0x10, &r);
    // The BIOS counts from 0, with the row in DH and the column in DL; adding 0101h raises both by
    // one, so 0203h becomes 0304h.
    return uint16_t(r.x.dx + 0x0101);
}

void setCursorPos(int16_t row, int16_t col) {
    Regs r = {};
    r.h.ah = 0x02;
    r.h.bh = uint8_t(screen.videoPage);
    r.h.dh = uint8_t(row - 1);
    r.h.dl = uint8_t(col - 1);
    biosInterrupt(0x10, &r);
}

uint16_t getCursorShape(void) {
    Regs r = {};
    r.h.ah = 0x03;
    r.h.bh = uint8_t(screen.videoPage);
    biosInterrupt(0x10, &r);
    return r.x.cx;
}

void setCursorShape(uint16_t shape) {
    Regs r = {};
    r.h.ah = 0x01;
    r.x.cx = shape;
    biosInterrupt(0x10, &r);
}

void showCursor(int16_t visible) {
    // Only the hide bit changes, so the scan lines survive hiding and showing: 0607h becomes 2607h
    // and back.
    uint16_t shape = getCursorShape();
    if (visible)
        shape &= uint16_t(~CURSOR_HIDDEN);
    else
        shape |= CURSOR_HIDDEN;
    setCursorShape(shape);
}

int16_t pushCursor(void) {
    // A full stack saves nothing, so a caller that gets 0 must not pop for it, or it would take an
    // older entry.
    if (screen.cursorDepth >= CURSOR_STACK_SIZE) return 0;
    CursorSave &entry = screen.cursorStack[screen.cursorDepth];
    entry.shape = getCursorShape();
    entry.position = getCursorPos();
    screen.cursorDepth++;
    return 1;
}

int16_t popCursor(void) {
    if (screen.cursorDepth <= 0) return 0;
    screen.cursorDepth--;
    const CursorSave &entry = screen.cursorStack[screen.cursorDepth];
    setCursorShape(entry.shape);
    setCursorPos(int16_t(entry.position >> 8), int16_t(entry.position & 0xFF));
    return 1;
}

void scrollRegion(int16_t lines, int16_t top, int16_t left, int16_t height, int16_t width) {
    Regs r = {};
    // Zero lines also takes function 07h, with AL = 0, which makes the BIOS blank the whole
    // rectangle.
    r.h.ah = lines > 0 ? 0x06 : 0x07;
    r.h.al = uint8_t(lines < 0 ? -lines : lines);
    r.h.bh = uint8_t(screen.textAttr);
    r.h.ch = uint8_t(top - 1);
    r.h.cl = uint8_t(left - 1);
    // The last row, inclusive and counted from 0: top 5 and height 3 cover rows 5 to 7, sent as 6.
    r.h.dh = uint8_t(top + height - 2);
    r.h.dl = uint8_t(left + width - 2);
    biosInterrupt(0x10, &r);
}

void clearScreen(void) {
    scrollRegion(0, 1, 1, screen.screenRows, screen.screenCols);
    setCursorPos(1, 1);
    screen.cellOffset = 0;
}
