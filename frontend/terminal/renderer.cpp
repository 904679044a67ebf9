// The diff renderer.
#include "frontend/terminal/renderer.h"

#include <cstdio>

namespace frontend {

namespace {
// A drawn cell is attribute << 8 | character, at most FFFFh, so this value equals none of them and
// every position counts as changed after a clear.
const uint32_t UNKNOWN_CELL = 0xFFFFFFFF;
} // namespace

// Only the low five bits of each byte count. 0607h gives start 6 and end 7: 6 is past 7 / 2 = 3,
// so an underline. 0007h starts at 0 and gives a block, and so does a start below the end line.
int cursorStyleFor(uint16_t shapeWord) {
    int start = shapeWord >> 8 & 0x1F;
    int end = shapeWord & 0x1F;
    // A cursor from the top half of the cell down is a block; one that
    // covers only the lowest lines an underline.
    return start <= end / 2 || start > end ? CURSOR_BLOCK : CURSOR_UNDERLINE;
}

// The sizes are printed columns first: rows 25 and cols 80 read "80x25". The fixed text stays
// under 100 characters, so four 32-bit numbers fit the buffer.
std::string smallTerminalNotice(int rows, int cols, int termRows, int termCols) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "keldinst needs a terminal of at least %dx%d characters; this one is %dx%d. "
                  "Please make it larger.",
                  cols, rows, termCols, termRows);
    return text;
}

Renderer::Renderer(const TermCaps &caps, bool utf8) : caps_(caps), glyphs_(utf8, caps.acsc) {}

// Sends nothing itself. Unknown matches neither branch of render(), so the next call clears the
// terminal whether it draws the screen or the notice.
void Renderer::invalidate() {
    mode_ = Mode::Unknown;
}

// The values set here equal no real state, so the next moveTo, setStyle and showCursor must send
// their strings. acs_ keeps its value, and clearAll relies on it to decide whether to leave the
// alternate set.
void Renderer::forget() {
    row_ = col_ = -1;
    styleKnown_ = false;
    cursorShown_ = -1;
    cursorStyle_ = -1;
}

// The style is reset before the clear because many terminals erase with the current background
// colour. The clear string also homes the cursor, hence position 0, 0.
void Renderer::clearAll(std::string *out) {
    setAcs(false, out);
    *out += caps_.sgr0;
    style_ = Style();
    styleKnown_ = true;
    *out += caps_.clear;
    row_ = col_ = 0;
}

void Renderer::setAcs(bool on, std::string *out) {
    if (on == acs_) return;
    *out += on ? caps_.smacs : caps_.rmacs;
    acs_ = on;
}

// Attributes are not switched off singly: any change resets everything and builds the style up
// again. A colour of -1 sends nothing, as the reset has already restored the default.
void Renderer::setStyle(const Style &s, std::string *out) {
    if (styleKnown_ && s == style_) return;
    *out += caps_.sgr0;
    acs_ = false; // sgr0 leaves the alternate character set on most terminals
    if (s.bold) *out += caps_.bold;
    if (s.blink) *out += caps_.blink;
    if (s.underline) *out += caps_.smul;
    if (s.reverse) *out += caps_.rev;
    if (s.fg >= 0) *out += caps_.foreground(s.fg);
    if (s.bg >= 0) *out += caps_.background(s.bg);
    style_ = s;
    styleKnown_ = true;
}

void Renderer::moveTo(int row, int col, std::string *out) {
    if (row == row_ && col == col_) return;
    *out += caps_.move(row, col);
    row_ = row;
    col_ = col;
}

void Renderer::showCursor(bool on, std::string *out) {
    if (cursorShown_ == int(on)) return;
    *out += on ? caps_.cnorm : caps_.civis;
    cursorShown_ = on;
}

void Renderer::drawNotice(const vpc::ScreenView &view, int termRows, int termCols,
                          std::string *out) {
    forget();
    clearAll(out);
    showCursor(false, out);
    if (termRows <= 0 || termCols <= 0) return;
    // The notice in lines of whole words, centred.
    std::string text = smallTerminalNotice(view.rows, view.cols, termRows, termCols);
    std::vector<std::string> lines;
    std::string line, word;
    // Adds the collected word to the line, or starts a new line when it does not fit: at 10
    // columns "keldinst" and "needs" would take 8 + 1 + 5 = 14, so "needs" moves down.
    auto addWord = [&] {
        if (word.empty()) return;
        if (!line.empty() && int(line.size() + 1 + word.size()) > termCols) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // A word wider than the terminal is cut: at 5 columns "keldinst" becomes "keldi" and
        // "nst". The loop ends only because termCols is above zero, which the early return
        // ensures.
        while (int(line.size()) > termCols) {
            lines.push_back(line.substr(0, size_t(termCols)));
            line.erase(0, size_t(termCols));
        }
        word.clear();
    };
    for (char c : text) {
        if (c == ' ')
            addWord();
        else
            word += c;
    }
    // No space follows the last word, so it is added here.
    addWord();
    if (!line.empty()) lines.push_back(line);
    int top = termRows > int(lines.size()) ? (termRows - int(lines.size())) / 2 : 0;
    for (int i = 0; i < int(lines.size()) && top + i < termRows; i++) {
        int left = (termCols - int(lines[i].size())) / 2;
        // The bottom right cell of a terminal that scrolls when it is
        // written stays empty.
        std::string s = lines[i];
        if (caps_.am && !caps_.xenl && top + i == termRows - 1 && left + int(s.size()) == termCols)
            s.pop_back();
        moveTo(top + i, left, out);
        *out += s;
        // A line may have ended at the right margin, where the cursor's place depends on the
        // terminal, so the next line is positioned afresh.
        row_ = col_ = -1;
    }
}

std::string Renderer::render(const vpc::ScreenView &view, int termRows, int termCols) {
    std::string out;
    if (termRows < view.rows || termCols < view.cols) {
        if (mode_ != Mode::Notice || noticeRows_ != termRows || noticeCols_ != termCols) {
            drawNotice(view, termRows, termCols, &out);
            mode_ = Mode::Notice;
            noticeRows_ = termRows;
            noticeCols_ = termCols;
        }
        return out;
    }
    size_t count = size_t(view.rows) * view.cols;
    // The cell count alone does not tell layouts apart: 80x25 and 40x50 both have 2000 cells, so
    // the width is compared too.
    if (mode_ != Mode::Screen || shown_.size() != count || shownCols_ != view.cols) {
        forget();
        clearAll(&out);
        shown_.assign(count, UNKNOWN_CELL);
        shownCols_ = view.cols;
        mode_ = Mode::Screen;
    }
    bool skipLastCell = caps_.am && !caps_.xenl;
    for (int r = 0; r < view.rows; r++)
        for (int c = 0; c < view.cols; c++) {
            size_t i = size_t(r) * view.cols + c;
            uint8_t ch = view.cells[i * 2];
            uint8_t attr = view.cells[i * 2 + 1];
            uint32_t cell = uint32_t(attr) << 8 | ch;
            if (shown_[i] == cell) continue;
            // The test uses the terminal's size, so on a larger terminal the view's last cell is
            // drawn. A skipped cell is not recorded in shown_ and is looked at again in the next
            // frame.
            if (skipLastCell && r == termRows - 1 && c == termCols - 1) continue;
            Style s = styleFor(attr, view.mono, caps_.colors);
            const Glyph &g = glyphs_.glyph(s.blank ? uint8_t(' ') : ch);
            moveTo(r, c, &out);
            // The style goes before the character set: setStyle's reset clears acs_, and setAcs
            // then switches the set on again if this glyph needs it.
            setStyle(s, &out);
            setAcs(g.acs, &out);
            out += g.text;
            shown_[i] = cell;
            // Each glyph counts as one column, so a run of changed neighbours needs a single move.
            col_++;
            if (col_ >= termCols) row_ = col_ = -1; // where the cursor is now varies
        }
    if (view.cursorVisible) {
        setAcs(false, &out);
        if (caps_.hasCursorStyles()) {
            int style = cursorStyleFor(view.cursorShape);
            if (style != cursorStyle_) {
                out += caps_.cursorStyle(style);
                cursorStyle_ = style;
                cursorStyleChanged_ = true;
            }
        }
        // Drawing has moved the cursor, so it is placed last, and before it is shown.
        moveTo(view.cursorRow, view.cursorCol, &out);
        showCursor(true, &out);
    } else {
        showCursor(false, &out);
    }
    return out;
}

} // namespace frontend
