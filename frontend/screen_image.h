// The PC's text screen as a picture: each cell drawn from the console font
// (8x16, or 8x8 for 43 and 50 rows), in the 16 colours of the PC; a
// blinking cell in its visible phase (foreground shown, the background
// without intensity); the cursor where it is visible, in its shape's lines
// and the cell's foreground colour. A monochrome display shows its
// attributes in greys: normal, intense, underlined, reverse and blank.
#ifndef FRONTEND_SCREEN_IMAGE_H
#define FRONTEND_SCREEN_IMAGE_H

#include <cstdint>
#include <vector>

#include "frontend/console_font.h"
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

// The font lines the cursor covers in a cell of cellHeight lines, from its
// BIOS shape (start line << 8 | end line, in lines of an 8-line colour or
// 14-line monochrome character); false when the shape shows none.
bool cursorLines(uint16_t shape, bool mono, int cellHeight, int *first, int *last);

} // namespace frontend

#endif
