// The libvterm terminal of the front end's tests.
#include "tests/frontend/vterm_screen.h"

#include <vterm.h>

#include "frontend/terminal/glyphs.h"

namespace fetest {

// Runs terminal output through libvterm and reads the resulting screen back as cells. Bytes enter
// through feed(); cell() converts one position, and text(), colours() and parseCapture() are built
// on it. Cursor visibility and shape are pushed in by the property callback, while the cursor
// position is asked for on demand.
struct VtCallbacks {
    static int settermprop(VTermProp prop, VTermValue *val, void *user) {
        VtScreen *s = static_cast<VtScreen *>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) s->cursorVisible_ = val->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) s->cursorShape_ = val->number;
        // libvterm keeps a property's new value only if the callback accepts it, so properties not
        // recorded here return 1 too.
        return 1;
    }
};

namespace {

// The slots are positional: settermprop has to stay fourth.
const VTermScreenCallbacks callbacks = {
    nullptr, nullptr, nullptr, VtCallbacks::settermprop, nullptr, nullptr, nullptr, nullptr,
};

int colourNumber(const VTermColor &c, bool background) {
    // Defaults are tested first because a default colour also carries an indexed or RGB value. Bit
    // 24 keeps true colours apart from palette numbers: RGB 0,0,0 gives 0x1000000, not index 0.
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return 0x1000000 | c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue; // no palette colour
}

} // namespace

VtScreen::VtScreen(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Set before the reset, which reports the initial cursor properties through these callbacks.
    // libvterm keeps the pointer to this object.
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() {
    // Frees screen_ as well, which belongs to vt_.
    vterm_free(vt_);
}

// Parser state lives in vt_, so an escape sequence may be split between two calls.
void VtScreen::feed(const std::string &bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

Cell VtScreen::cell(int row, int col) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    Cell out;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; i++)
        out.text += frontend::utf8(char32_t(c.chars[i]));
    if (out.text.empty()) out.text += ' '; // a cell never written is a blank
    out.fg = colourNumber(c.fg, false);
    out.bg = colourNumber(c.bg, true);
    out.bold = c.attrs.bold;
    out.blink = c.attrs.blink;
    out.underline = c.attrs.underline != 0;
    out.reverse = c.attrs.reverse;
    return out;
}

std::vector<std::string> VtScreen::text(int top, int left, int rows, int cols) const {
    std::vector<std::string> out;
    for (int r = top; r < top + rows; r++) {
        std::string row;
        for (int c = left; c < left + cols; c++)
            row += cell(r, c).text;
        out.push_back(row);
    }
    return out;
}

std::vector<std::string>
VtScreen::colours(int top, int left, int rows, int cols,
                  const std::vector<std::pair<char, std::string>> &legend) const {
    std::vector<std::string> out;
    for (int r = top; r < top + rows; r++) {
        std::string row;
        for (int c = left; c < left + cols; c++) {
            Cell x = cell(r, c);
            std::string pair = std::to_string(x.fg) + "/" + std::to_string(x.bg);
            char mark = '?';
            // Keys have the form "15/1", foreground then background, with -1 for a default. If a
            // pair is listed twice the last entry wins; an unlisted one stays '?'.
            for (auto &entry : legend)
                if (entry.second == pair) mark = entry.first;
            row += mark;
        }
        out.push_back(row);
    }
    return out;
}

int VtScreen::cursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int VtScreen::cursorCol() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

std::vector<std::vector<Cell>> parseCapture(const std::string &text, int cols) {
    int lines = 1;
    std::string bytes;
    for (char c : text) {
        if (c == '\n') {
            lines++;
            // A bare line feed would move down without returning to column 0.
            bytes += "\r\n";
        } else {
            bytes += c;
        }
    }
    VtScreen term(lines + 1, cols);
    // The line-drawing set in G1, as the terminal's own start-up sets it:
    // a capture without UTF-8 draws lines between SO and SI.
    term.feed("\033)0" + bytes);
    std::vector<std::vector<Cell>> rows;
    for (int r = 0; r < lines; r++) {
        std::vector<Cell> row;
        for (int c = 0; c < cols; c++)
            row.push_back(term.cell(r, c));
        // Trailing plain blanks are dropped, so rows differ in length and may be empty; blanks
        // with a colour, reverse or underline stay.
        while (!row.empty()) {
            const Cell &last = row.back();
            if (last.text != " " || last.fg != -1 || last.bg != -1 || last.reverse ||
                last.underline)
                break;
            row.pop_back();
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace fetest
