// Brings the terminal from what it shows to the virtual screen: only cells
// that changed are sent (a frame without changes sends no byte), the
// hardware cursor follows the BIOS cursor (position, hidden, underline or
// block), and a terminal too small for the screen shows a notice of the
// size needed instead.
#ifndef FRONTEND_TERMINAL_RENDERER_H
#define FRONTEND_TERMINAL_RENDERER_H

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/terminal/glyphs.h"
#include "frontend/terminal/style.h"
#include "frontend/terminal/termcaps.h"
#include "platform/host/vpc.h"

namespace frontend {

// DECSCUSR numbers of the two cursor shapes (blinking, as a PC's).
const int CURSOR_BLOCK = 1;
const int CURSOR_UNDERLINE = 3;
// The shape of a BIOS cursor shape word (start line << 8 | end line).
int cursorStyleFor(uint16_t shapeWord);

// The notice for a terminal of termRows x termCols that is smaller than
// rows x cols.
std::string smallTerminalNotice(int rows, int cols, int termRows, int termCols);

class Renderer {
  public:
    Renderer(const TermCaps &caps, bool utf8);
    // The bytes that make a termRows x termCols terminal show view.
    std::string render(const vpc::ScreenView &view, int termRows, int termCols);
    // The terminal's content is unknown (resized, cleared, resumed): the
    // next render clears it and draws everything.
    void invalidate();
    // A cursor style was sent: the terminal's own must be put back.
    bool cursorStyleChanged() const { return cursorStyleChanged_; }

  private:
    const TermCaps &caps_;
    GlyphMap glyphs_;
    enum class Mode { Unknown, Screen, Notice } mode_ = Mode::Unknown;
    int noticeRows_ = 0, noticeCols_ = 0;
    std::vector<uint32_t> shown_; // cell (attribute << 8 | character) per position
    int shownCols_ = 0;
    // The terminal's state as far as it is known.
    int row_ = -1, col_ = -1; // -1: unknown
    bool styleKnown_ = false;
    Style style_;
    bool acs_ = false;
    int cursorShown_ = -1; // -1 unknown, 0 hidden, 1 shown
    int cursorStyle_ = -1;
    bool cursorStyleChanged_ = false;

    void forget();
    void clearAll(std::string *out);
    void setStyle(const Style &s, std::string *out);
    void setAcs(bool on, std::string *out);
    void moveTo(int row, int col, std::string *out);
    void showCursor(bool on, std::string *out);
    void drawNotice(const vpc::ScreenView &view, int termRows, int termCols, std::string *out);
};

} // namespace frontend

#endif
