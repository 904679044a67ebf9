// The terminal's control strings, read from terminfo, and the few
// parameterised ones expanded. A table of strings so that tests can build
// one for a known terminal without a terminfo database.
#ifndef FRONTEND_TERMINAL_TERMCAPS_H
#define FRONTEND_TERMINAL_TERMCAPS_H

#include <string>

namespace frontend {

struct TermCaps {
    // Parameterised (terminfo syntax): position (row, column from 0),
    // foreground and background colour, cursor style (DECSCUSR number).
    std::string cup, setaf, setab, Ss;
    std::string sgr0, bold, blink, rev, smul;
    std::string civis, cnorm;
    std::string smcup, rmcup, clear;
    std::string smacs, rmacs, enacs, acsc;
    std::string bel;
    std::string Se; // cursor style back to the terminal's default
    int colors = 0;
    int termLines = 0, termCols = 0; // size from the database, for when the tty has none
    bool am = false;                 // the cursor wraps at the right margin
    bool xenl = false;               // ... only when the next character comes

    // Reads the entry of term (TERM) from terminfo; false with a reason.
    static bool load(const char *term, TermCaps *out, std::string *error);
    // An xterm-like terminal with 256 colours, cursor styles and line
    // drawing, defined here.
    static TermCaps xtermLike();

    std::string move(int row, int col) const;
    std::string foreground(int color) const;
    std::string background(int color) const;
    std::string cursorStyle(int decscusr) const;
    bool hasCursorStyles() const { return !Ss.empty() && !Se.empty(); }
    // What undoes civis alone: xterm's cnorm also stops a blinking cursor
    // (?12l), which may be the user's; where civis is the plain ?25l its
    // counterpart ?25h shows the cursor and leaves the rest. Else cnorm.
    std::string showCursorOnly() const;
    // The query for the terminal's cursor style (DECRQSS) where Ss is
    // DECSCUSR; empty otherwise.
    std::string cursorStyleQuery() const;
};

// A capability without its padding delays ("$<5>").
std::string stripPadding(const std::string &cap);

} // namespace frontend

#endif
