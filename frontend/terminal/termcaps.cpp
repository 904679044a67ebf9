// terminfo capabilities and their expansion.
#include "frontend/terminal/termcaps.h"

#include <term.h>

namespace frontend {

namespace {} // namespace

// Delays such as "$<5>" are for terminals on slow serial lines; a terminal
// emulator needs none, and sent as they stand they would show as text.
std::string stripPadding(const std::string &cap) {
    std::string out;
    for (size_t i = 0; i < cap.size(); i++) {
        if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
            size_t end = cap.find('>', i + 2);
            // Only digits, point, star and slash may stand between the brackets. For "$<5>" both
            // searches give index 3 and the loop goes on after it; "$<a>" or an unclosed "$<" is
            // kept as text.
            if (end != std::string::npos && cap.find_first_not_of("0123456789.*/", i + 2) == end) {
                i = end;
                continue;
            }
        }
        out += cap[i];
    }
    return out;
}

namespace {

// tigetstr returns null for an absent capability and -1 for a name that is not a string
// capability; both become an empty string. The copy made here outlives the terminfo entry.
std::string stringCap(const char *name) {
    char *s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char *>(-1)) return std::string();
    return stripPadding(s);
}

// An empty capability stays empty, so a missing one sends nothing. Padding is stripped again
// because a delay may itself hold a parameter: "$<%p1%d>" passes the first strip and is "$<5>"
// only after expansion with 5.
std::string expand(const std::string &cap, int a, int b = 0) {
    if (cap.empty()) return std::string();
    const char *s = tiparm(cap.c_str(), a, b);
    return s ? stripPadding(s) : std::string();
}

} // namespace

// Everything is gathered in a local table and copied to *out only on success, so a failed load
// leaves the caller's table as it was.
bool TermCaps::load(const char *term, TermCaps *out, std::string *error) {
    int err = 0;
    if (term == nullptr || *term == 0) {
        *error = "TERM is not set";
        return false;
    }
    // With an error pointer setupterm returns its failure; with a null one it would print a
    // message and end the program.
    if (setupterm(term, -1, &err) != 0) {
        *error = std::string("terminal type '") + term + "' is not in the terminfo database";
        return false;
    }
    TermCaps c;
    c.cup = stringCap("cup");
    c.setaf = stringCap("setaf");
    c.setab = stringCap("setab");
    c.Ss = stringCap("Ss");
    c.Se = stringCap("Se");
    c.sgr0 = stringCap("sgr0");
    c.bold = stringCap("bold");
    c.blink = stringCap("blink");
    c.rev = stringCap("rev");
    c.smul = stringCap("smul");
    c.civis = stringCap("civis");
    c.cnorm = stringCap("cnorm");
    c.smcup = stringCap("smcup");
    c.rmcup = stringCap("rmcup");
    c.clear = stringCap("clear");
    c.smacs = stringCap("smacs");
    c.rmacs = stringCap("rmacs");
    c.enacs = stringCap("enacs");
    c.acsc = stringCap("acsc");
    c.bel = stringCap("bel");
    if (c.bel.empty()) c.bel.push_back('\a'); // a literal assigned: a false GCC 12 warning
    c.colors = tigetnum("colors");
    // tigetnum answers below zero when the number is absent. Zero is what styleFor takes as a
    // terminal without colours.
    if (c.colors < 0) c.colors = 0;
    c.termLines = tigetnum("lines");
    c.termCols = tigetnum("cols");
    c.am = tigetflag("am") > 0;
    c.xenl = tigetflag("xenl") > 0;
    // The strings have all been copied by now, and freeing the entry before the check below covers
    // the failure return as well.
    del_curterm(cur_term);
    if (c.cup.empty() || c.clear.empty()) {
        *error = std::string("terminal type '") + term + "' cannot place the cursor";
        return false;
    }
    // Without both switches the alternate set could not be entered and left again, so the map that
    // the renderer passes to its glyphs is emptied.
    if (c.smacs.empty() || c.rmacs.empty()) c.acsc.clear();
    *out = c;
    return true;
}

// The initialisers must keep the order of the members' declaration. In setaf, colour 4 gives "34",
// colour 12 gives "9" and 12 - 8 = "94", and colour 100 gives "38;5;100".
TermCaps TermCaps::xtermLike() {
    // Each member made from its text (GCC 12 warns falsely of overlapping
    // copies when a short literal is assigned to a string).
    return TermCaps{
        .cup = "\033[%i%p1%d;%p2%dH",
        .setaf = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
        .setab = "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m",
        .Ss = "\033[%p1%d q",
        .sgr0 = "\033[m\017",
        .bold = "\033[1m",
        .blink = "\033[5m",
        .rev = "\033[7m",
        .smul = "\033[4m",
        .civis = "\033[?25l",
        .cnorm = "\033[?12l\033[?25h",
        .smcup = "\033[?1049h",
        .rmcup = "\033[?1049l",
        .clear = "\033[H\033[2J",
        .smacs = "\016",
        .rmacs = "\017",
        .enacs = "\033(B\033)0",
        .acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~00",
        .bel = "\a",
        .Se = "\033[2 q",
        .colors = 256,
        .termLines = 24,
        .termCols = 80,
        .am = true,
        .xenl = true,
    };
}

// Takes positions from 0; the capability does any shift. With xtermLike's cup, whose %i adds one
// to both, row 2 and column 5 become "\033[3;6H".
std::string TermCaps::move(int row, int col) const {
    return expand(cup, row, col);
}
std::string TermCaps::foreground(int color) const {
    return expand(setaf, color);
}
std::string TermCaps::background(int color) const {
    return expand(setab, color);
}
std::string TermCaps::cursorStyle(int decscusr) const {
    return expand(Ss, decscusr);
}
std::string TermCaps::showCursorOnly() const {
    return civis == "\033[?25l" ? std::string("\033[?25h") : cnorm;
}
std::string TermCaps::cursorStyleQuery() const {
    // Ss is judged by what it yields for style 1, not by its terminfo text, so different spellings
    // of the same sequence pass.
    if (!hasCursorStyles() || cursorStyle(1) != "\033[1 q") return std::string();
    return "\033P$q q\033\\";
}

} // namespace frontend
