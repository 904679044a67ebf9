// Shared pieces of the dialog tests: a scheme whose four attributes are told
// apart on screen, key sequences scripted one key at a time, and a fixture
// that paints a known background before each dialog and checks that the
// dialog leaves the screen, the cursor and the static pool as it found them.
#ifndef TESTS_DIALOG_DIALOG_FIXTURE_H
#define TESTS_DIALOG_DIALOG_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "dialog/msgbox.h"
#include "input/keyboard.h"
#include "screen/screen.h"
#include "tests/support/harness.h"
#include "window/window.h"

namespace dialogtest {

// N normal, H hotkey, S selected, X selected hotkey, D shadow.
const ColorScheme scheme = {0x30, 0x3F, 0x47, 0x4F};
const std::map<char, uint8_t> legend = {
    {'N', 0x30}, {'H', 0x3F}, {'S', 0x47}, {'X', 0x4F}, {'D', 0x07}};

// Keys without a named constant in the keyboard module.
const KeyCode KEY_UP = 0x4800;
const KeyCode KEY_DOWN = 0x5000;
const KeyCode KEY_F2 = 0x3C00;
const KeyCode KEY_ALT_O = 0x1800;  // Alt+O: no character
const KeyCode KEY_CTRL_H = 0x2308; // Ctrl+H: 08h, but not the Backspace key
const KeyCode CTRL_BREAK = 0;      // in a key list: press Ctrl-Break

// The key word of a printable character on a US keyboard.
inline KeyCode ch(char c) {
    return vpc::keyWordForChar(c);
}

// One key at a time, each followed by enough time for a beep to end, so
// that no scripted key falls into a beep and gets flushed.
inline void pressEach(harness::Script &s, const std::vector<KeyCode> &keys) {
    for (KeyCode k : keys) {
        if (k == CTRL_BREAK)
            s.ctrlBreak();
        else
            s.key(k);
        s.ticks(3);
    }
}

// The same for keys whose last one ends the dialog: no time after it, as
// nothing is left to read a key.
inline void pressEachToTheEnd(harness::Script &s, const std::vector<KeyCode> &keys) {
    if (keys.empty()) return;
    pressEach(s, std::vector<KeyCode>(keys.begin(), keys.end() - 1));
    if (keys.back() == CTRL_BREAK)
        s.ctrlBreak();
    else
        s.key(keys.back());
}

// Number of beeps the speaker sounded so far.
inline int beeps(const harness::Machine &m) {
    int n = 0;
    for (uint32_t hz : m.tones())
        if (hz == 880) n++;
    return n;
}

class DialogTest : public testing::Test {
  protected:
    explicit DialogTest(const harness::Options &o = harness::Options()) : m(o) {}

    // Paints every cell with a pattern of letters and attributes, puts the
    // cursor at (3, 4) with a hidden shape, and remembers all of it.
    void paintBackground() {
        m.run([] {
            detectVideo();
            screen.cellOffset = 0;
            int16_t cells = int16_t(screen.screenRows * screen.screenCols);
            for (int16_t i = 0; i < cells; i++)
                vputcell(uint16_t(((i % 7) + 1) << 12 | (i % 5) << 8 | ('a' + i % 26)));
            setCursorPos(3, 4);
            setCursorShape(0x2607);
        });
        before = m.snapshot();
    }

    // The screen, cursor and static pool are as paintBackground left them.
    void expectRestored() {
        EXPECT_TRUE(m.snapshot() == before) << m.dump();
        EXPECT_EQ(m.cursorRow(), 3);
        EXPECT_EQ(m.cursorCol(), 4);
        EXPECT_EQ(m.cursorShape(), 0x2607);
        EXPECT_EQ(windows.windowTop, nullptr);
        EXPECT_EQ(windows.poolTop, staticPool);
        EXPECT_EQ(screen.cursorDepth, 0);
    }

    // Frame corner characters of a window of rows x cols at (top, left).
    void expectFrame(int top, int left, int rows, int cols) {
        EXPECT_EQ(m.ch(top, left), 0xC9) << m.dump();
        EXPECT_EQ(m.ch(top, left + cols - 1), 0xBB);
        EXPECT_EQ(m.ch(top + rows - 1, left), 0xC8);
        EXPECT_EQ(m.ch(top + rows - 1, left + cols - 1), 0xBC);
        EXPECT_EQ(m.attr(top + rows, left + cols), 0x07) << "shadow corner";
        EXPECT_NE(m.ch(top - 1, left), 0xC9);
        EXPECT_NE(m.ch(top + rows, left), 0xC8) << "no taller";
        EXPECT_NE(m.ch(top, left + cols), 0xBB) << "no wider";
    }

    harness::Machine m;
    std::vector<uint8_t> before;
};

} // namespace dialogtest

#endif
