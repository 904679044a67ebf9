// Rendering the text screen.
#include "frontend/pictures/screen_image.h"

#include "platform/host/adapters.h"

namespace frontend {

namespace {

// Draws a text screen into an image of palette indexes. renderScreen first paints the cells, with
// colours from colorsOf and glyph rows from the font, then lays the cursor over them using the
// line mask of cursorScanLines. Line masks hold bit n for line n, so cell heights must not exceed
// 32.
const uint8_t BLACK = 0, GREY = 7, WHITE = 15;

struct CellColors {
    uint8_t fg, bg;
    bool underline, blank;
};

// In colour, attribute 0x9F gives foreground 15 on background 1: bit 7 is dropped. In mono, blank
// is tested before reverse, and a reverse cell ignores intensity and underline.
CellColors colorsOf(uint8_t attr, bool mono) {
    if (!mono) return {uint8_t(attr & 0x0F), uint8_t(attr >> 4 & 0x07), false, false};
    vpc::MonoLook look = vpc::monoLook(attr);
    if (look.blank) return {BLACK, BLACK, false, true};
    uint8_t ink = look.intense ? WHITE : GREY;
    if (look.reverse) return {BLACK, GREY, false, false};
    return {ink, BLACK, look.underline, false};
}

// The mask of lines from..to (inclusive) of a cell of height lines,
// clipped to the cell.
uint32_t lineRange(int from, int to, int height) {
    uint32_t mask = 0;
    for (int line = from; line <= to && line < height; line++)
        mask |= uint32_t(1) << line;
    return mask;
}

// The cursor lines a 6845 (MDA, CGA) shows in a cell of height lines:
// start to end, or, when start is past end, the two parts outside the gap
// between them.
uint32_t crtcLines(int start, int end, int height) {
    if (start <= end) return lineRange(start, end, height);
    return lineRange(0, end, height) | lineRange(start, height - 1, height);
}

} // namespace

uint32_t pcColorRgb(int index) {
    static const uint32_t palette[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return palette[index & 0x0F];
}

uint32_t cursorScanLines(uint16_t shape, vpc::Adapter adapter, int cellHeight) {
    int start = shape >> 8 & 0x1F, end = shape & 0x1F;
    const vpc::AdapterInfo &card = vpc::adapterInfo(adapter);
    if (card.cursor == vpc::CursorModel::Crtc) {
        // On these cards the value 1 in bits 13-14 hides the cursor, whatever its lines.
        if ((shape >> 13 & 3) == 1) return 0;
        // The card's cell sits in the middle of the picture's taller cell.
        int lines = card.cellLines;
        int below = cellHeight > lines ? (cellHeight - lines) / 2 : 0;
        return crtcLines(start, end, lines) << below & lineRange(0, cellHeight - 1, 32);
    }
    if (shape & 0x2000) return 0;
    if (cellHeight > 8 && end < 8) {
        start =
            end == start + 1 ? (end + 1) * cellHeight / 8 - 2 : (start + 1) * cellHeight / 8 - 1;
        end = (end + 1) * cellHeight / 8 - 1;
    }
    return start <= end ? lineRange(start, end, cellHeight) : 0;
}

IndexedImage renderScreen(const vpc::ScreenView &view, const ConsoleFont &font) {
    IndexedImage img;
    const int h = font.height;
    img.width = view.cols * 8;
    img.height = view.rows * h;
    img.pixels.assign(size_t(img.width) * img.height, BLACK);
    for (int r = 0; r < view.rows; r++)
        for (int c = 0; c < view.cols; c++) {
            // A cell is two bytes, the character and then its attribute.
            const uint8_t *cell = view.cells + (size_t(r) * view.cols + c) * 2;
            CellColors k = colorsOf(cell[1], view.mono);
            const uint8_t *glyph = font.glyph(cell[0]);
            for (int line = 0; line < h; line++) {
                uint8_t bits = k.blank ? 0 : glyph[line];
                // The underline replaces the glyph's bottom row across the full cell width.
                if (k.underline && line == h - 1) bits = 0xFF;
                uint8_t *px = &img.pixels[size_t(r * h + line) * img.width + c * 8];
                for (int x = 0; x < 8; x++)
                    px[x] = (bits & (0x80 >> x)) ? k.fg : k.bg;
            }
        }
    uint32_t lines = cursorScanLines(view.cursorShape, view.adapter, h);
    // A cursor outside the screen is skipped, as its cell and pixels would lie beyond the buffers.
    if (view.cursorVisible && view.cursorRow < view.rows && view.cursorCol < view.cols && lines) {
        const uint8_t *cell =
            view.cells + (size_t(view.cursorRow) * view.cols + view.cursorCol) * 2;
        CellColors k = colorsOf(cell[1], view.mono);
        // A blank cell has black on black, which would make its cursor invisible, so grey is used.
        uint8_t ink = k.blank ? GREY : k.fg;
        for (int line = 0; line < h; line++) {
            if (!(lines >> line & 1)) continue;
            uint8_t *px =
                &img.pixels[size_t(view.cursorRow * h + line) * img.width + view.cursorCol * 8];
            for (int x = 0; x < 8; x++)
                px[x] = ink;
        }
    }
    return img;
}

} // namespace frontend
