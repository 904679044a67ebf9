// PC attributes to terminal styles.
#include "frontend/terminal/style.h"

#include "platform/host/adapters.h"

namespace frontend {

namespace {

// A monochrome display's look of the attribute in the terminal's own
// colours.
Style monoStyle(uint8_t attr) {
    vpc::MonoLook look = vpc::monoLook(attr);
    Style s;
    s.blank = look.blank;
    s.bold = look.intense;
    s.underline = look.underline;
    s.reverse = look.reverse;
    s.blink = look.blink;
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
