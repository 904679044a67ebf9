// The screen picture's own rules: where the cursor's lines fall in a cell,
// and how a monochrome display's attributes look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/screen_image.h"

namespace {

using frontend::cursorLines;

TEST(ScreenImage, CursorLinesOfAShape) {
    const struct {
        uint16_t shape;
        bool mono;
        int height;
        bool shown;
        int first, last;
    } cases[] = {
        {0x0607, false, 16, true, 12, 15}, // the colour underline, 8x16 cells
        {0x0607, false, 8, true, 6, 7},    // the same in 8x8 cells
        {0x0007, false, 16, true, 0, 15},  // a block
        {0x000F, false, 16, true, 0, 15},  // past the character: to its end
        {0x0B0C, true, 16, true, 12, 13},  // the monochrome underline (14 lines)
        {0x2607, false, 16, false, 0, 0},  // hidden by bit 13
        {0x0706, false, 16, false, 0, 0},  // start after end
        {0x0909, false, 16, false, 0, 0},  // below the character
    };
    for (auto &c : cases) {
        int first = -1, last = -1;
        EXPECT_EQ(cursorLines(c.shape, c.mono, c.height, &first, &last), c.shown) << c.shape;
        if (c.shown) {
            EXPECT_EQ(first, c.first) << c.shape;
            EXPECT_EQ(last, c.last) << c.shape;
        }
    }
}

// One row of cells on a monochrome display, in a font where DBh is a full
// block and everything else blank: each cell's pixels as legend letters.
TEST(ScreenImage, MonochromeAttributes) {
    frontend::ConsoleFont font;
    font.height = 4;
    font.glyphs.assign(256 * 4, 0);
    for (int line = 0; line < 4; line++)
        font.glyphs[0xDB * 4 + line] = 0xFF;
    const uint8_t cells[] = {
        0xDB, 0x07, // normal
        0xDB, 0x0F, // intense
        ' ',  0x01, // underlined
        ' ',  0x70, // reverse: the light background
        0xDB, 0x70, // reverse: the black character
        0xDB, 0x00, // blank
        0xDB, 0x88, // blank, blinking
        0xDB, 0x87, // blinking: its visible phase
    };
    vpc::ScreenView view{cells, 1, 8, 0, 0, 0x2000, false, true};
    frontend::IndexedImage img = frontend::renderScreen(view, font);
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 4);
    // Black, light grey (07h) and white (0Fh), by the first pixel of a cell.
    auto mark = [&](int x, int y) {
        return img.at(x, y) == 0 ? 'k' : img.at(x, y) == 7 ? 'w' : 'W';
    };
    std::vector<std::string> lines;
    for (int y = 0; y < 4; y++) {
        std::string line;
        for (int x = 0; x < 64; x += 8)
            line += mark(x, y);
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "wWkwkkkw",
                         "wWkwkkkw",
                         "wWkwkkkw",
                         "wWwwkkkw",
                     }));
}

} // namespace
