// PC attributes on the terminal: colour order, brightness, blink, and the
// monochrome display.
#include <gtest/gtest.h>

#include "frontend/terminal/style.h"

namespace {

using frontend::Style;
using frontend::styleFor;

Style colour(int fg, int bg, bool bold = false, bool blink = false) {
    Style s;
    s.fg = fg;
    s.bg = bg;
    s.bold = bold;
    s.blink = blink;
    return s;
}

TEST(Style, PcColourOrderBecomesTheTerminals) {
    const int expected[8] = {0, 4, 2, 6,
                             1, 5, 3, 7}; // black blue green cyan red magenta brown grey
    for (int pc = 0; pc < 8; pc++)
        EXPECT_EQ(frontend::terminalColor(pc), expected[pc]) << pc;
}

struct ColourCase {
    uint8_t attr;
    int colors;
    Style style;
};

TEST(Style, ColourAdapter) {
    const ColourCase cases[] = {
        {0x07, 256, colour(7, 0)},               // grey on black
        {0x1F, 256, colour(15, 4)},              // bright white on blue
        {0x4E, 256, colour(11, 1)},              // yellow on red
        {0xCE, 256, colour(11, 1, false, true)}, // blinking yellow on red
        {0x30, 16, colour(0, 6)},                // black on cyan
        {0x1F, 8, colour(7, 4, true)},           // eight colours: intensity is bold
        {0x70, 8, colour(0, 7)},                 // black on grey
        {0xF0, 8, colour(0, 7, false, true)},    // bit 7 blinks, the background stays dark
    };
    for (const ColourCase &c : cases)
        EXPECT_EQ(styleFor(c.attr, false, c.colors), c.style)
            << std::hex << int(c.attr) << " with " << std::dec << c.colors << " colours";
}

TEST(Style, ColourAdapterOnATerminalWithoutColours) {
    Style window = styleFor(0x1F, false, 0);
    EXPECT_TRUE(window.reverse);
    EXPECT_TRUE(window.bold);
    EXPECT_EQ(window.fg, -1);
    Style plain = styleFor(0x07, false, 0);
    EXPECT_EQ(plain, Style());
}

TEST(Style, MonochromeDisplay) {
    struct MonoCase {
        uint8_t attr;
        bool bold, blink, underline, reverse, blank;
    } cases[] = {
        {0x07, false, false, false, false, false}, // normal
        {0x0F, true, false, false, false, false},  // intense
        {0x01, false, false, true, false, false},  // underline
        {0x09, true, false, true, false, false},   // intense underline
        {0x70, false, false, false, true, false},  // reverse
        {0xF0, false, true, false, true, false},   // blinking reverse
        {0x87, false, true, false, false, false},  // blinking
        {0x00, false, false, false, false, true},  // not shown
        {0x88, false, false, false, false, true},  // not shown either
        {0x1F, true, false, false, false, false},  // colour attributes read as mono
        {0x4F, true, false, false, false, false},
    };
    for (auto &c : cases) {
        Style s = styleFor(c.attr, true, 256);
        EXPECT_EQ(s.fg, -1) << std::hex << int(c.attr);
        EXPECT_EQ(s.bg, -1) << std::hex << int(c.attr);
        EXPECT_EQ(s.bold, c.bold) << std::hex << int(c.attr);
        EXPECT_EQ(s.blink, c.blink) << std::hex << int(c.attr);
        EXPECT_EQ(s.underline, c.underline) << std::hex << int(c.attr);
        EXPECT_EQ(s.reverse, c.reverse) << std::hex << int(c.attr);
        EXPECT_EQ(s.blank, c.blank) << std::hex << int(c.attr);
    }
}

} // namespace
