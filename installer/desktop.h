// The desktop under every dialog: the title bar on row 1, the shaded
// backdrop on rows 2-24 with the credit line on row 22, the clock in row 2,
// columns 74-80, and the status line on row 25.
#ifndef INSTALLER_DESKTOP_H
#define INSTALLER_DESKTOP_H

#include <stdint.h>

const uint16_t TITLE_ATTR = 0x1F;    // bright white on blue
const uint16_t BACKDROP_ATTR = 0x73; // cyan on light grey
const uint8_t BACKDROP_CHAR = 0xB0;  // light shade
const int16_t DESKTOP_WIDTH = 80;    // every row fill, whatever the screen width
const int16_t CREDIT_ROW = 22;
const int16_t CLOCK_ROW = 2;
const int16_t CLOCK_COL = 74;
const uint16_t CLOCK_ATTR = 0x3F; // bright white on cyan
const int16_t STATUS_ROW = 25;
const uint16_t STATUS_ATTR = 0x4F; // bright white on red

// Draws the desktop cell by cell, starts the clock and sets up the status
// line (cleared to blanks).
void paintDesktop(void);

#endif
