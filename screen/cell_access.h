// Inside the screen module: one access to a cell of video memory, paced by
// the colour adapter's retrace when the screen state asks for it.
#ifndef SCREEN_CELL_ACCESS_H
#define SCREEN_CELL_ACCESS_H

#include <stdint.h>

#include "platform/bios.h"
#include "screen/screen.h"

const uint16_t CGA_STATUS_PORT = 0x3DA;
const uint8_t STATUS_RETRACE = 0x01;

// On a snowing adapter: waits, interrupts enabled, until the display is
// being drawn, then masks interrupts and waits for the next retrace to
// begin. The caller makes its one access and calls retraceEnd.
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

// Byte offset of the cell at row, col (from 1).
inline uint16_t cellOffsetOf(int16_t row, int16_t col) {
    return uint16_t(((row - 1) * screen.screenCols + (col - 1)) * 2);
}

#endif
