// The look of a PC text attribute on the terminal: colour adapters map the
// PC colour order (1 blue, 4 red) to the terminal's, with 16 foreground and
// 8 background colours and bit 7 as blink; monochrome displays show
// normal, intense, underlined, reverse and blank cells in the terminal's
// own colours.
#ifndef FRONTEND_TERMINAL_STYLE_H
#define FRONTEND_TERMINAL_STYLE_H

#include <cstdint>

namespace frontend {

struct Style {
    int fg = -1; // terminal colour number; -1: the terminal's default
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool underline = false;
    bool reverse = false;
    bool blank = false; // the character is not shown
    bool operator==(const Style &) const = default;
};

// Terminal colour number (ANSI order) of a PC colour 0-7.
int terminalColor(int pcColor);

// colors: how many colours the terminal has (0 for none).
Style styleFor(uint8_t attr, bool monoDisplay, int colors);

} // namespace frontend

#endif
