// A terminal emulated by libvterm for the front end's tests: bytes go in as
// a terminal would receive them, and the screen they leave comes out as
// styled cells, rows of text and the cursor.
#ifndef TESTS_FRONTEND_VTERM_SCREEN_H
#define TESTS_FRONTEND_VTERM_SCREEN_H

#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace fetest {

// One styled cell of a terminal's screen.
struct Cell {
    std::string text;     // UTF-8
    int fg = -1, bg = -1; // terminal colour numbers; -1 default
    bool bold = false, blink = false, underline = false, reverse = false;
};

class VtScreen {
  public:
    VtScreen(int rows, int cols);
    ~VtScreen();
    VtScreen(const VtScreen &) = delete;
    VtScreen &operator=(const VtScreen &) = delete;

    void feed(const std::string &bytes);
    // Rows and columns count from 0.
    Cell cell(int row, int col) const;
    // Part of the screen as text, a string for each row.
    std::vector<std::string> text(int top, int left, int rows, int cols) const;
    // Part of the screen's colours, one legend character a cell for its
    // foreground and background ("fg/bg" pairs, as "15/1"), '?' for others.
    std::vector<std::string> colours(int top, int left, int rows, int cols,
                                     const std::vector<std::pair<char, std::string>> &legend) const;
    int cursorRow() const;
    int cursorCol() const;
    bool cursorVisible() const { return cursorVisible_; }
    int cursorShape() const { return cursorShape_; } // VTERM_PROP_CURSORSHAPE_*
    int rows() const { return rows_; }
    int cols() const { return cols_; }

  private:
    friend struct VtCallbacks;
    VTerm *vt_;
    VTermScreen *screen_;
    int rows_, cols_;
    bool cursorVisible_ = true;
    int cursorShape_ = 0;
};

// Rows of cells from the output of tmux `capture-pane -p -e`, through a
// terminal as wide as cols; the blank cells after a row's last one left out.
std::vector<std::vector<Cell>> parseCapture(const std::string &text, int cols = 80);

} // namespace fetest

#endif
