// Rendering the text screen.
#include "frontend/screen_image.h"

#include "frontend/style.h"

namespace frontend {

namespace {

const uint8_t BLACK = 0, GREY = 7, WHITE = 15;

// blank is kept apart from the two colours because a blank cell is black on black, and the cursor
// needs to know that to stay visible.
struct CellColors {
    uint8_t fg, bg;
    bool underline, blank;
};

CellColors colorsOf(uint8_t attr, bool mono) {
    // On a colour display bit 7 is masked off the background: 9Eh gives foreground 14 on
    // background 1.
    if (!mono) return {uint8_t(attr & 0x0F), uint8_t(attr >> 4 & 0x07), false, false};
    Style s = styleFor(attr, true, 0);
    if (s.blank) return {BLACK, BLACK, false, true};
    uint8_t ink = s.bold ? WHITE : GREY;
    // Reverse video ignores the intensity bit, so 70h and 78h both come out black on grey.
    if (s.reverse) return {BLACK, GREY, false, false};
    return {ink, BLACK, s.underline, false};
}

} // namespace

uint32_t pcColorRgb(int index) {
    static const uint32_t palette[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return palette[index & 0x0F];
}

bool cursorLines(uint16_t shape, bool mono, int cellHeight, int *first, int *last) {
    int start = shape >> 8 & 0x1F, end = shape & 0x1F;
    // Bit 5 of the start byte turns the cursor off; a start line below the end line shows nothing
    // either.
    if (shape & 0x2000 || start > end) return false;
    // Lines are scaled from the BIOS character height to the font's. Colour shape 0607h in a
    // 16-line cell gives first = 6 * 16 / 8 = 12 and last = 8 * 16 / 8 - 1 = 15.
    int unit = mono ? 14 : 8;
    if (end >= unit) end = unit - 1;
    if (start >= unit) return false;
    *first = start * cellHeight / unit;
    *last = (end + 1) * cellHeight / unit - 1;
    return true;
}

IndexedImage renderScreen(const vpc::ScreenView &view, const ConsoleFont &font) {
    IndexedImage img;
    const int h = font.height;
    img.width = view.cols * 8;
    img.height = view.rows * h;
    img.pixels.assign(size_t(img.width) * img.height, BLACK);
    for (int r = 0; r < view.rows; r++)
        for (int c = 0; c < view.cols; c++) {
            // Two bytes a cell, the character and then its attribute.
            const uint8_t *cell = view.cells + (size_t(r) * view.cols + c) * 2;
            CellColors k = colorsOf(cell[1], view.mono);
            const uint8_t *glyph = font.glyph(cell[0]);
            for (int line = 0; line < h; line++) {
                uint8_t bits = k.blank ? 0 : glyph[line];
                // The underline replaces the glyph's bottom line across the full cell width.
                if (k.underline && line == h - 1) bits = 0xFF;
                uint8_t *px = &img.pixels[size_t(r * h + line) * img.width + c * 8];
                for (int x = 0; x < 8; x++)
                    px[x] = (bits & (0x80 >> x)) ? k.fg : k.bg;
            }
        }
    int first, last;
    // A cursor past the last row or column is skipped, as its pixels would lie outside the cell it
    // names.
    if (view.cursorVisible && view.cursorRow < view.rows && view.cursorCol < view.cols &&
        cursorLines(view.cursorShape, view.mono, h, &first, &last)) {
        const uint8_t *cell =
            view.cells + (size_t(view.cursorRow) * view.cols + view.cursorCol) * 2;
        CellColors k = colorsOf(cell[1], view.mono);
        // Black ink would be lost on a blank monochrome cell, so the cursor is grey there.
        uint8_t ink = k.blank ? GREY : k.fg;
        for (int line = first; line <= last; line++) {
            uint8_t *px =
                &img.pixels[size_t(view.cursorRow * h + line) * img.width + view.cursorCol * 8];
            for (int x = 0; x < 8; x++)
                px[x] = ink;
        }
    }
    return img;
}

} // namespace frontend
