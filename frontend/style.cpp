// PC attributes to terminal styles.
#include "frontend/style.h"

namespace frontend {

namespace {

// What a monochrome display shows: 00h, 08h, 80h and 88h are blank, a
// light-grey background with a black foreground is reverse video, a blue
// foreground is underlined; bit 3 is intensity and bit 7 blink.
Style monoStyle(uint8_t attr) {
    Style s;
    s.blink = attr & 0x80;
    if ((attr & 0x77) == 0x00) {
        s.blank = true;
        s.blink = false;
        return s;
    }
    s.bold = attr & 0x08;
    if ((attr & 0x77) == 0x70)
        s.reverse = true;
    else if ((attr & 0x07) == 0x01)
        s.underline = true;
    return s;
}

} // namespace

int terminalColor(int pcColor) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansi[pcColor & 7];
}

Style styleFor(uint8_t attr, bool monoDisplay, int colors) {
    if (monoDisplay) return monoStyle(attr);
    Style s;
    int fg = attr & 0x0F;
    int bg = attr >> 4 & 0x07;
    s.blink = attr & 0x80;
    if (colors < 8) {
        // No colours: a coloured background shows as reverse video.
        s.bold = fg & 0x08;
        s.reverse = bg != 0;
        return s;
    }
    if (colors >= 16) {
        s.fg = fg < 8 ? terminalColor(fg) : 8 + terminalColor(fg);
    } else {
        s.fg = terminalColor(fg);
        s.bold = fg & 0x08; // eight colours: intensity as bold
    }
    s.bg = terminalColor(bg);
    return s;
}

} // namespace frontend
