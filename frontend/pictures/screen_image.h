// The PC's text screen as a picture: each cell drawn from the console font
// (8x16, or 8x8 for 43 and 50 rows and on a CGA), in the 16 colours of the
// PC; a blinking cell in its visible phase (foreground shown, the
// background without intensity); the cursor where it is visible, in the
// scan lines the adapter gives its shape, and the cell's foreground colour. A monochrome display
// shows its attributes in greys: normal, intense, underlined, reverse and blank.
#ifndef FRONTEND_PICTURES_SCREEN_IMAGE_H
#define FRONTEND_PICTURES_SCREEN_IMAGE_H

#include <cstdint>
#include <vector>

#include "frontend/pictures/console_font.h"
#include "platform/host/vpc.h"

namespace frontend {

// Pixels as indexes into the 16 PC colours, row after row.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// The colour of PC colour index 0-15 as 0xRRGGBB (the VGA's palette: brown
// for 6, the dark and bright halves).
uint32_t pcColorRgb(int index);

IndexedImage renderScreen(const vpc::ScreenView &view, const ConsoleFont &font);

// The lines of a picture's cell of cellHeight lines that the cursor
// covers, bit n for line n (0: none), as the adapter's cursor model draws
// the BIOS shape (start line << 8 | end line, what 10h AH=01h stores;
// platform/host/adapters.h): the EGA and VGA emulate it in the picture's
// cell; an MDA and a CGA show the lines of their own cell, an MDA's 14
// drawn a line lower in the 16 of the picture (the 8x16 glyphs are those
// of 8x14 with a line above and below).
uint32_t cursorScanLines(uint16_t shape, vpc::Adapter adapter, int cellHeight);

} // namespace frontend

#endif
