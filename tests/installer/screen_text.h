// Finding texts on the harness screen, for the installer's tests.
#ifndef TESTS_INSTALLER_SCREEN_TEXT_H
#define TESTS_INSTALLER_SCREEN_TEXT_H

#include <string>

#include "tests/support/harness.h"

namespace installer_test {

struct Place {
    int row = 0; // 0: not on the screen
    int col = 0;
};

inline Place find(const harness::Machine &m, const std::string &text) {
    for (int r = 1; r <= vpc::config().rows; r++) {
        size_t at = m.row(r).find(text);
        if (at != std::string::npos) return {r, int(at) + 1};
    }
    return {};
}

inline bool onScreen(const harness::Machine &m, const std::string &text) {
    return find(m, text).row != 0;
}

// The first cell of a prompt's field (after "prompt: [").
inline Place promptField(const harness::Machine &m, const std::string &prompt) {
    Place p = find(m, prompt + ": [");
    if (p.row != 0) p.col += int(prompt.size()) + 3;
    return p;
}

// The status line as text, its leading blank and the trailing blanks cut.
inline std::string statusLine(const harness::Machine &m) {
    std::string s = m.row(25);
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(1, end);
}

// A message box: its text lines are on consecutive rows and its title in the
// frame line above the blank line before them.
inline bool boxShows(const harness::Machine &m, const std::string &text, const char *title) {
    Place p = find(m, text);
    if (p.row == 0) return false;
    if (title == nullptr) {
        std::string frame = m.row(p.row - 2);
        return frame.find('\xB5') == std::string::npos;
    }
    return m.row(p.row - 2).find(std::string(" ") + title + " ") != std::string::npos;
}

} // namespace installer_test

#endif
