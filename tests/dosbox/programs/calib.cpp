// CALIB.COM: the calibration screen for reading screenshots of the text
// screen. Rows 1-4 show the 256 characters in attribute 07h, 64 a row;
// row 6 the full block in each of the 16 foreground colours; row 7 a blank
// in each of the 8 background colours. The cursor is hidden; a key ends it.
#include "platform/bios.h"
#include "platform/dos.h"

namespace {

const uint16_t VIDEO_SEG = 0xB800;
const uint16_t COLS = 80;

void putCell(uint16_t row, uint16_t col, uint8_t ch, uint8_t attr) {
    pokeWord(VIDEO_SEG, uint16_t((row * COLS + col) * 2), uint16_t(ch | attr << 8));
}

} // namespace

extern "C" [[noreturn]] void programMain(void) {
    Regs r = {};
    r.x.ax = 0x0003; // 80x25 colour text, screen cleared
    biosInterrupt(0x10, &r);
    r.x.ax = 0x0100;
    r.x.cx = 0x2000; // no cursor
    biosInterrupt(0x10, &r);
    for (uint16_t c = 0; c < 256; c++)
        putCell(uint16_t(c / 64), uint16_t(c % 64), uint8_t(c), 0x07);
    for (uint16_t i = 0; i < 16; i++)
        putCell(5, i, 0xDB, uint8_t(i));
    for (uint16_t i = 0; i < 8; i++)
        putCell(6, i, ' ', uint8_t(i << 4 | 0x0F));
    r.x.ax = 0;
    biosInterrupt(0x16, &r);
    dosExit(0);
}
