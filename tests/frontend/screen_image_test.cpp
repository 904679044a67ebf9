// The screen picture's own rules: where each card's cursor lines fall in a
// cell, how a monochrome display's attributes look, and the CGA's 8x8
// cells at its 640x200.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/pictures/console_font.h"
#include "frontend/pictures/screen_image.h"

namespace {

using frontend::cursorScanLines;
using vpc::Adapter;

// The lines a cell's cursor covers as a picture: one letter a line, 'x'
// for a cursor line.
std::string linesOf(uint32_t mask, int height) {
    std::string s;
    for (int line = 0; line < height; line++)
        s += (mask >> line & 1) ? 'x' : '.';
    return s;
}

TEST(ScreenImage, CursorScanLinesByCard) {
    const struct {
        uint16_t shape;
        Adapter adapter;
        int height;
        const char *lines; // from the top of the cell
    } cases[] = {
        // The VGA BIOS's emulation in 16-line cells: the underline moves to
        // the bottom two lines, a shape within 8 lines grows with the cell.
        {0x0607, Adapter::VgaColor, 16, "..............xx"},
        {0x0007, Adapter::VgaColor, 16, ".xxxxxxxxxxxxxxx"},
        {0x0407, Adapter::VgaColor, 16, ".........xxxxxxx"},
        {0x0005, Adapter::VgaColor, 16, ".xxxxxxxxxxx...."}, // 0-5: 1 to 11
        {0x000F, Adapter::VgaColor, 16, "xxxxxxxxxxxxxxxx"}, // past 8 lines: as given
        {0x0B0C, Adapter::VgaMono, 16, "...........xx..."},  // the mono shape, as given
        {0x0607, Adapter::EgaColor, 16, "..............xx"},
        // 8-line cells (43 and 50 rows): no emulation.
        {0x0607, Adapter::VgaColor, 8, "......xx"},
        {0x0007, Adapter::VgaColor, 8, "xxxxxxxx"},
        // No cursor: hidden by bit 13, start after end, below the cell.
        {0x2607, Adapter::VgaColor, 16, "................"},
        {0x0706, Adapter::VgaColor, 16, "................"},
        {0x0909, Adapter::VgaColor, 8, "........"},
        // The MDA's 14-line cell a line lower in the picture's 16 lines.
        {0x0B0C, Adapter::Mda, 16, "............xx.."},
        {0x000D, Adapter::Mda, 16, ".xxxxxxxxxxxxxx."},
        {0x0C01, Adapter::Mda, 16, ".xx..........xx."}, // start after end: two parts
        {0x2B0C, Adapter::Mda, 16, "................"}, // bits 13-14 01: hidden
        {0x6B0C, Adapter::Mda, 16, "............xx.."}, // 11: blinking slowly
        // The CGA's 8-line cell, lines as given.
        {0x0607, Adapter::Cga, 8, "......xx"},
        {0x0601, Adapter::Cga, 8, "xx....xx"},
        {0x000F, Adapter::Cga, 8, "xxxxxxxx"},
        {0x2607, Adapter::Cga, 8, "........"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(linesOf(cursorScanLines(c.shape, c.adapter, c.height), c.height), c.lines)
            << std::hex << c.shape << " " << int(c.adapter) << " " << std::dec << c.height;
    }
}

// The cursor drawn in its cell of a one-cell screen, blank in a blank
// font: white (0Fh) on blue, as each card shows the shape the BIOS keeps
// for it at power-on (colour 06h-07h, monochrome 0Bh-0Ch).
TEST(ScreenImage, TheCursorInItsCell) {
    const struct {
        const char *name;
        Adapter adapter;
        uint16_t shape;
        int height;
        std::vector<std::string> cell;
    } cases[] = {
        {"VGA, 25 rows",
         Adapter::VgaColor,
         0x0607,
         16,
         {"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb",
          "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb",
          "WWWWWWWW", "WWWWWWWW"}},
        {"VGA, 50 rows",
         Adapter::VgaColor,
         0x0607,
         8,
         {"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "WWWWWWWW",
          "WWWWWWWW"}},
        {"CGA",
         Adapter::Cga,
         0x0607,
         8,
         {"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "WWWWWWWW",
          "WWWWWWWW"}},
        {"MDA",
         Adapter::Mda,
         0x0B0C,
         16,
         {"kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "kkkkkkkk",
          "kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "WWWWWWWW", "WWWWWWWW",
          "kkkkkkkk", "kkkkkkkk"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        frontend::ConsoleFont font;
        font.height = c.height;
        font.glyphs.assign(256u * c.height, 0);
        bool mono = c.adapter == Adapter::Mda;
        const uint8_t cell[] = {' ', uint8_t(mono ? 0x0F : 0x1F)};
        vpc::ScreenView view{cell, 1, 1, 0, 0, c.shape, true, mono, c.adapter};
        frontend::IndexedImage img = frontend::renderScreen(view, font);
        ASSERT_EQ(img.height, c.height);
        std::vector<std::string> lines;
        for (int y = 0; y < img.height; y++) {
            std::string line;
            for (int x = 0; x < 8; x++)
                line += img.at(x, y) == 15  ? 'W'
                        : img.at(x, y) == 1 ? 'b'
                        : img.at(x, y) == 0 ? 'k'
                                            : '?';
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.cell);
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
    vpc::ScreenView view{cells, 1, 8, 0, 0, 0x2000, false, true, vpc::Adapter::Mda};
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

// A CGA screen: 80 columns of 8 pixels and 25 rows of 8 lines, 640x200,
// in the console font's 8x8 cells: the top left corner of a frame (C9h)
// and an A, yellow on blue, in the first two cells, black elsewhere.
TEST(ScreenImage, CgaScreenInEightByEightCells) {
    if (!std::filesystem::exists(std::string(frontend::CONSOLE_FONT_DIR) + "/default8x9.psf.gz"))
        GTEST_SKIP() << "the console fonts (console-data) are not installed";
    std::string error;
    const frontend::ConsoleFont *font = frontend::pcFont(Adapter::Cga, 25, &error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_EQ(font->height, 8);
    EXPECT_EQ(frontend::pcFont(Adapter::VgaColor, 25, &error)->height, 16);
    std::vector<uint8_t> cells(80 * 25 * 2, 0);
    cells[0] = 0xC9;
    cells[1] = 0x1E;
    cells[2] = 'A';
    cells[3] = 0x1E;
    vpc::ScreenView view{cells.data(), 25, 80, 25, 0, 0x0607, false, false, Adapter::Cga};
    frontend::IndexedImage img = frontend::renderScreen(view, *font);
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 200);
    std::vector<std::string> lines;
    for (int y = 0; y < 8; y++) {
        std::string line;
        for (int x = 0; x < 24; x++)
            line += img.at(x, y) == 14  ? 'Y'
                    : img.at(x, y) == 1 ? 'b'
                    : img.at(x, y) == 0 ? '.'
                                        : '?';
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "bbbbbbbbbbYYbbbb........",
                         "bbbbbbbbbYYYYbbb........",
                         "bbYYYYYYYYbbYYbb........",
                         "bbYYbbbbYYbbYYbb........",
                         "bbYYbYYYYYYYYYbb........",
                         "bbYYbYYbYYbbYYbb........",
                         "bbYYbYYbYYbbYYbb........",
                         "bbYYbYYbbbbbbbbb........",
                     }));
}

} // namespace
