// CALIB.COM: the calibration screen for reading screenshots of the text
// screen, on a colour or a monochrome adapter. Rows 1-4 show the 256
// characters in attribute 07h, 64 a row; from row 6 on, each attribute
// 00h-7Fh shows a full block and a blank, two cells an attribute (the
// blink bit is left out: a screenshot may catch it off). The cursor is
// hidden; a key ends the program.
#include "platform/api/bios.h"
#include "platform/api/dos.h"

namespace {

const uint16_t COLS = 80;
const uint16_t ATTRIBUTES_FROM = 5 * COLS; // the cell of attribute 00h's block
const uint8_t EQUIPMENT_MONO = 0x30;       // 80x25 monochrome in bits 4-5

uint16_t videoSeg = 0xB800;

void putCell(uint16_t cell, uint8_t ch, uint8_t attr) {
    pokeWord(videoSeg, uint16_t(cell * 2), uint16_t(ch | attr << 8));
}

} // namespace

extern "C" [[noreturn]] void programMain(void) {
    Regs r = {};
    biosInterrupt(0x11, &r);
    if ((r.h.al & EQUIPMENT_MONO) == EQUIPMENT_MONO) videoSeg = 0xB000;
    r.h.ah = 0x0F; // the current mode, set again: the screen cleared
    biosInterrupt(0x10, &r);
    r.h.ah = 0x00;
    biosInterrupt(0x10, &r);
    r.x.ax = 0x0100;
    r.x.cx = 0x2000; // no cursor
    biosInterrupt(0x10, &r);
    for (uint16_t c = 0; c < 256; c++)
        putCell(c / 64 * COLS + c % 64, uint8_t(c), 0x07);
    for (uint16_t a = 0; a < 0x80; a++) {
        putCell(uint16_t(ATTRIBUTES_FROM + a * 2), 0xDB, uint8_t(a));
        putCell(uint16_t(ATTRIBUTES_FROM + a * 2 + 1), ' ', uint8_t(a));
    }
    r.x.ax = 0;
    biosInterrupt(0x16, &r);
    dosExit(0);
}
