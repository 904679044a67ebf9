/*
 * Turns the screen's cells into plain text in one pass from the top, ignoring attributes. Blank
 * rows wait in pending and join the text once a later row has content, so those above or between
 * text survive and those at the bottom are dropped.
 */
#include "frontend/terminal/final_screen.h"

#include "frontend/terminal/glyphs.h"

namespace frontend {

namespace {
bool blank(uint8_t ch) {
    return ch == ' ' || ch == 0 || ch == 0xFF;
}
} // namespace

std::string finalScreenText(const vpc::ScreenView &view, bool utf8) {
    std::string text;
    std::string pending; // blank rows, written only when text follows
    for (int r = 0; r < view.rows; r++) {
        const uint8_t *row = view.cells + size_t(r) * view.cols * 2;
        int end = view.cols;
        while (end > 0 && blank(row[(end - 1) * 2]))
            end--;
        if (end == 0) {
            pending += '\n';
            continue;
        }
        text += pending;
        pending.clear();
        for (int c = 0; c < end; c++) {
            uint8_t ch = row[c * 2];
            // 00h and FFh inside a row become plain spaces too, so FFh does not go out as a
            // no-break space.
            if (blank(ch))
                text += ' ';
            else
                text +=
                    utf8 ? frontend::utf8(cp437ToUnicode(ch)) : std::string(1, cp437ToAscii(ch));
        }
        text += '\n';
    }
    return text;
}

} // namespace frontend
