// The message box as the user sees and drives it: layout and text, the
// button row, the keys and the result, the beep, and the screen left as it
// was found.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/msgbox.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "tests/dialog/dialog_fixture.h"

namespace {

using namespace dialogtest;

// The base constructors are inherited so that CriticalStyleBox below can hand in its own machine
// options; plain TEST_F cases use the default machine.
class MessageBox : public DialogTest {
  protected:
    using DialogTest::DialogTest;

    // Queue keys and checks before calling this: messageBox returns only once a key has answered
    // it. The answer is the button's number counted from the right, starting at 0, so with Yes, No
    // and Cancel, Yes is 2 and Cancel is 0.
    int16_t show(const char *text, const char *title, int16_t set) {
        return m.run([&] { return messageBox(text, title, set, &scheme); });
    }
};

TEST_F(MessageBox, CancelledBoxToTheCell) {
    paintBackground();
    // Only queued here; it runs inside show(), while the box is open and before Enter closes it.
    // The text has 23 cells and the frame and margins add 6, so the box is 29 wide and starts at
    // column (80 - 29) / 2 + 1 = 26. One line of text makes 7 rows, with the top at (25 - 7) / 2 +
    // 1 = 10.
    m.script().check([&] {
        // No title: a plain border. The shadow keeps the letters below it.
        EXPECT_TRUE(m.shows(10, 26,
                            {
                                "╔═══════════════════════════╗u",
                                "║                           ║w",
                                "║  Installation Cancelled.  ║y",
                                "║                           ║a",
                                "║            OK             ║c",
                                "║                           ║e",
                                "╚═══════════════════════════╝g",
                                "fghijklmnopqrstuvwxyzabcdefghi",
                            }));
        // N is the plain box, S the selected button, X its hotkey letter and D the shadow. The
        // shadow lies one cell to the right and one down, so the top right and bottom left cells
        // of this area belong to neither box nor shadow and carry a question mark.
        EXPECT_TRUE(m.showsAttrs(10, 26,
                                 {
                                     "NNNNNNNNNNNNNNNNNNNNNNNNNNNNN?",
                                     "NNNNNNNNNNNNNNNNNNNNNNNNNNNNND",
                                     "NNNNNNNNNNNNNNNNNNNNNNNNNNNNND",
                                     "NNNNNNNNNNNNNNNNNNNNNNNNNNNNND",
                                     "NNNNNNNNNSSSSXSSSSSNNNNNNNNNND",
                                     "NNNNNNNNNNNNNNNNNNNNNNNNNNNNND",
                                     "NNNNNNNNNNNNNNNNNNNNNNNNNNNNND",
                                     "?DDDDDDDDDDDDDDDDDDDDDDDDDDDDD",
                                 },
                                 legend));
        expectFrame(10, 26, 7, 29);
        // With 25 rows on the screen, row 26 is the first one out of sight.
        EXPECT_EQ(m.cursorRow(), 26) << "cursor parked below the screen";
    });
    m.script().key(KEY_ENTER);
    EXPECT_EQ(show("Installation Cancelled.", nullptr, BUTTONS_OK), 0);
    expectRestored();
}

// The critical-error box: two lines, Retry and Abort, titled; it must work
// with no heap at all.
class CriticalStyleBox : public MessageBox {
  protected:
    // Static because the constructor below calls it to build the argument for its base class,
    // before there is an object to call it on.
    static harness::Options noHeap() {
        harness::Options o;
        o.heapBytes = 0;
        return o;
    }
    CriticalStyleBox() : MessageBox(noHeap()) {}
};

TEST_F(CriticalStyleBox, TwoLinesRetryAbortWithoutHeap) {
    paintBackground();
    m.script().check([&] {
        expectFrame(9, 12, 8, 57);
        EXPECT_TRUE(m.shows(9, 12,
                            {
                                "╔═══════════════════════╡ Error ╞═══════════════════════╗",
                                "║                                                       ║",
                                "║                   Error on drive C:                   ║",
                                "║  Drive not ready (no diskette or drive door is open)  ║",
                                "║                                                       ║",
                                "║                   Retry      Abort                    ║",
                                "║                                                       ║",
                                "╚═══════════════════════════════════════════════════════╝",
                            }));
        // The span starts one cell before the button row and ends one after it: 1 + 11 + 11 + 1 =
        // 24. The N at each end shows that the selection colour stops at the edge of the button. H
        // is the hotkey letter of a button that is not selected.
        EXPECT_EQ(m.attrs(14, 28, 24, legend), "NSSSXSSSSSSSNNNHNNNNNNNN");
    });
    // Moves the selection to Abort, which is why the Enter below answers 0; Retry would give 1.
    pressEach(m.script(), {KEY_RIGHT});
    m.script().check([&] { EXPECT_EQ(m.attrs(14, 28, 24, legend), "NNNNHNNNNNNNSSSXSSSSSSSN"); });
    m.script().key(KEY_ENTER);
    EXPECT_EQ(show("Error on drive C:\nDrive not ready (no diskette or drive door is open)",
                   "Error", BUTTONS_RETRY_ABORT),
              0);
    EXPECT_EQ(vpc::heapInUse(), 0u);
    expectRestored();
}

// How the text and the buttons size and place the box.
struct LayoutCase {
    const char *name;
    // Owns its characters because numberedLines() builds some of the texts. messageBox gets a
    // pointer into it, which stays valid since the parameter outlives the run.
    std::string text;
    int16_t set;
    uint16_t screenRows;
    // Counted from 1; rows and cols include the frame but not the shadow.
    int top, left, rows, cols;
};

void PrintTo(const LayoutCase &c, std::ostream *os) {
    *os << c.name;
}

class MessageBoxLayout : public testing::TestWithParam<LayoutCase> {};

std::string numberedLines(int n, bool trailingFeed) {
    std::string s;
    for (int i = 1; i <= n; i++) {
        s += "line " + std::to_string(i);
        if (i < n || trailingFeed) s += "\n";
    }
    return s;
}

TEST_P(MessageBoxLayout, SizeAndPlace) {
    const LayoutCase &c = GetParam();
    harness::Options o;
    o.rows = c.screenRows;
    harness::Machine m(o);
    m.script().check([&] {
        // The four corners, in code page 437, pin down place and size together: a box one cell too
        // wide or too low has no corner where one is expected.
        EXPECT_EQ(m.ch(c.top, c.left), 0xC9) << m.dump();
        EXPECT_EQ(m.ch(c.top, c.left + c.cols - 1), 0xBB);
        EXPECT_EQ(m.ch(c.top + c.rows - 1, c.left), 0xC8);
        EXPECT_EQ(m.ch(c.top + c.rows - 1, c.left + c.cols - 1), 0xBC);
    });
    m.script().key(KEY_ESC);
    m.run([&] {
        // Runs before the box opens so that the row count given in the options is known when the
        // box is centred; the 43-row case depends on it.
        detectVideo();
        return messageBox(c.text.c_str(), nullptr, c.set, &scheme);
    });
}

// Rows are the text lines plus 6; columns are the longest line or the button row, whichever is
// wider, plus 6. An empty text leaves the 10-cell OK button: 16 columns. A feed starts a new line
// even with nothing after it, so the second text has 8 rows. Counting stops at 15 lines, so both
// long texts get 15 + 6 = 21 rows. LastLineOneLonger needs the line without a feed to be measured
// too: 21 + 6 = 27, not 26.
INSTANTIATE_TEST_SUITE_P(
    Texts, MessageBoxLayout,
    testing::Values(
        LayoutCase{"OneLine", "Installation Cancelled.", 0, 25, 10, 26, 7, 29},
        LayoutCase{"EmptyTextSizedByButton", "", 0, 25, 10, 33, 7, 16},
        LayoutCase{"FeedMakesEmptySecondLine", "a\n", 0, 25, 9, 33, 8, 16},
        LayoutCase{"WidestButtonRow", "Sure?", 5, 25, 10, 22, 7, 37},
        LayoutCase{"LongestLineWins", "ab\nabcdefghijklmnopqrstuvwxyz0123\nabc", 1, 25, 9, 23, 9,
                   36},
        LayoutCase{"LastLineOneLonger", "abcdefghijklmnopqrst\nabcdefghijklmnopqrstu", 0, 25, 9, 27,
                   8, 27},
        LayoutCase{"TwentyLinesShowFifteen", numberedLines(20, false), 0, 25, 3, 33, 21, 16},
        LayoutCase{"FeedEndingFifteenthLineStops", numberedLines(15, true), 0, 25, 3, 33, 21, 16},
        LayoutCase{"TallScreen", "Installation Cancelled.", 0, 43, 19, 26, 7, 29}),
    [](const testing::TestParamInfo<LayoutCase> &i) { return std::string(i.param.name); });

TEST_F(MessageBox, FifteenLinesDrawnRestDropped) {
    std::string text = numberedLines(20, false);
    m.script().check([&] {
        for (int i = 1; i <= 15; i++) {
            std::string line = "line " + std::to_string(i);
            int len = int(line.size());
            EXPECT_EQ(m.text(4 + i, 33 + (14 - len) / 2 + 1, len), line) << m.dump();
        }
        // This is the blank row between text and buttons, where a sixteenth line would land.
        EXPECT_EQ(m.text(20, 34, 14), std::string(14, ' ')) << "line 16 not drawn";
        EXPECT_EQ(m.text(21, 36, 10), "    OK    ");
    });
    m.script().key(KEY_ENTER);
    EXPECT_EQ(show(text.c_str(), nullptr, BUTTONS_OK), 0);
}

// The button row of every set, left button selected, as drawn.
struct ButtonRowCase {
    int16_t set;
    // The blanks count: they belong to the buttons and take the selection colour, and the length
    // of the row sets the width of the box.
    std::string row;
    std::string attrs;
};

// The set and its buttons: "set 1: OK Cancel".
void PrintTo(const ButtonRowCase &c, std::ostream *os) {
    *os << "set " << c.set << ":";
    // Extraction skips the padding, so only the bare labels are printed.
    std::istringstream labels(c.row);
    for (std::string label; labels >> label;)
        *os << " " << label;
}

class ButtonRows : public testing::TestWithParam<ButtonRowCase> {};

TEST_P(ButtonRows, LabelsAndHotkeys) {
    const ButtonRowCase &c = GetParam();
    harness::Machine m;
    int width = int(c.row.size());
    // For a 22-cell row the box is 28 wide and starts at (80 - 28) / 2 + 1 = 27; the frame and two
    // blanks put the buttons at column 30.
    int col = (80 - (width + 6)) / 2 + 1 + 3; // an empty text: the buttons set the width
    m.script().check([&] {
        EXPECT_EQ(m.text(14, col, width), c.row) << m.dump();
        EXPECT_EQ(m.attrs(14, col, width, legend), c.attrs);
    });
    m.script().key(KEY_ESC);
    // Esc answers 0 in all six sets, so one script serves every case.
    EXPECT_EQ(m.run([&] { return messageBox("", nullptr, c.set, &scheme); }), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ButtonRows,
    testing::Values(ButtonRowCase{0, "    OK    ", "SSSSXSSSSS"},
                    ButtonRowCase{1, "    OK       Cancel   ", "SSSSXSSSSSNNNHNNNNNNNN"},
                    ButtonRowCase{2, "   Retry      Cancel   ", "SSSXSSSSSSSNNNHNNNNNNNN"},
                    ButtonRowCase{3, "   Retry      Abort   ", "SSSXSSSSSSSNNNHNNNNNNN"},
                    ButtonRowCase{4, "   Yes       No    ", "SSSXSSSSSNNNNHNNNNN"},
                    ButtonRowCase{5, "   Yes       No       Cancel   ",
                                  "SSSXSSSSSNNNNHNNNNNNNNHNNNNNNNN"}));

// Keys and what the box answers.
struct KeyCase {
    const char *name;
    int16_t set;
    // The character is in the low byte and the scan code in the high byte; 0x000D is a carriage
    // return with no scan code.
    std::vector<KeyCode> keys;
    int16_t result;
    // One beep for each refused key. The result alone would not show a refusal: Enter on OK
    // answers 1 with or without a wrong key before it.
    int beeps;
};

void PrintTo(const KeyCase &c, std::ostream *os) {
    *os << c.name;
}

class MessageBoxKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(MessageBoxKeys, Result) {
    const KeyCase &c = GetParam();
    harness::Machine m;
    // The keys must not all be waiting at once, because a beep flushes what is typed ahead: in
    // WrongKeysBeep the first beep would take the other six keys with it.
    pressEachToTheEnd(m.script(), c.keys);
    EXPECT_EQ(m.run([&] { return messageBox("Go on?", "Question", c.set, &scheme); }), c.result);
    EXPECT_EQ(beeps(m), c.beeps);
}

// Set 5 opens on Yes (2); Right goes to 1, then 0, then wraps to 2. A single OK button has nowhere
// to move, so arrows and Space beep there. In EnterCharacterWithoutScanBeeps the Right before the
// real Enter makes the answer 0, so a 0x000D taken for Enter would show up as 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, MessageBoxKeys,
    testing::Values(
        KeyCase{"OkEnter", 0, {KEY_ENTER}, 0, 0}, KeyCase{"OkEsc", 0, {KEY_ESC}, 0, 0},
        KeyCase{"OkArrowsAndSpaceBeep", 0, {KEY_LEFT, KEY_RIGHT, KEY_SPACE, KEY_ENTER}, 0, 3},
        KeyCase{"EnterTakesLeftButton", 5, {KEY_ENTER}, 2, 0},
        KeyCase{"EscIsLastWhateverSelected", 5, {KEY_RIGHT, KEY_ESC}, 0, 0},
        KeyCase{"RightMoves", 5, {KEY_RIGHT, KEY_ENTER}, 1, 0},
        KeyCase{"SpaceMovesLikeRight", 5, {KEY_SPACE, KEY_SPACE, KEY_ENTER}, 0, 0},
        KeyCase{"RightWrapsToFirst", 5, {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_ENTER}, 2, 0},
        KeyCase{"LeftWrapsToLast", 5, {KEY_LEFT, KEY_ENTER}, 0, 0},
        KeyCase{"LeftBackFromSecond", 1, {KEY_RIGHT, KEY_LEFT, KEY_ENTER}, 1, 0},
        KeyCase{"HotkeyLower", 1, {ch('c')}, 0, 0}, KeyCase{"HotkeyUpper", 1, {ch('C')}, 0, 0},
        KeyCase{"HotkeyOverSelection", 1, {KEY_RIGHT, ch('o')}, 1, 0},
        KeyCase{"HotkeyRetry", 2, {ch('R')}, 1, 0}, KeyCase{"HotkeyAbort", 3, {ch('a')}, 0, 0},
        KeyCase{"HotkeyYes", 4, {ch('y')}, 1, 0}, KeyCase{"HotkeyNoOfThree", 5, {ch('N')}, 1, 0},
        KeyCase{"HotkeyOfAnotherSetBeeps", 2, {ch('a'), KEY_ESC}, 0, 1},
        KeyCase{"WrongKeysBeep",
                1,
                {ch('x'), ch('7'), KEY_TAB, KEY_UP, KEY_DOWN, KEY_F1, KEY_ENTER},
                1,
                6},
        KeyCase{"CtrlBreakBeeps", 1, {CTRL_BREAK, KEY_ENTER}, 1, 1},
        // Named keys count only with their own scan code; hotkeys by the
        // character alone.
        KeyCase{"EnterCharacterWithoutScanBeeps", 1, {0x000D, KEY_RIGHT, KEY_ENTER}, 0, 1},
        KeyCase{"SpaceCharacterWithoutScanBeeps", 1, {0x0020, KEY_ENTER}, 1, 1},
        KeyCase{"EscCharacterWithoutScanBeeps", 1, {0x001B, KEY_ENTER}, 1, 1},
        KeyCase{"HotkeyCharacterWithoutScan", 1, {0x0063}, 0, 0},
        KeyCase{"AltLetterBeeps", 1, {KEY_ALT_O, KEY_ESC}, 0, 1}),
    [](const testing::TestParamInfo<KeyCase> &i) { return std::string(i.param.name); });

TEST_F(MessageBox, ArrowsRedrawSelection) {
    // The box is 37 wide from column 22, so the buttons start at column 25, with 9, 10 and 12
    // cells. Each check compares the whole row, so the button just left must be back in its plain
    // colours.
    pressEach(m.script(), {KEY_RIGHT});
    m.script().check(
        [&] { EXPECT_EQ(m.attrs(14, 25, 31, legend), "NNNHNNNNNSSSSXSSSSSNNNHNNNNNNNN"); });
    pressEach(m.script(), {KEY_RIGHT});
    m.script().check(
        [&] { EXPECT_EQ(m.attrs(14, 25, 31, legend), "NNNHNNNNNNNNNHNNNNNSSSXSSSSSSSS"); });
    pressEach(m.script(), {KEY_LEFT, KEY_LEFT});
    m.script().check(
        [&] { EXPECT_EQ(m.attrs(14, 25, 31, legend), "SSSXSSSSSNNNNHNNNNNNNNHNNNNNNNN"); });
    m.script().key(KEY_ESC);
    EXPECT_EQ(show("", nullptr, BUTTONS_YES_NO_CANCEL), 0);
}

// A beep throws away whatever was typed before it ended.
TEST_F(MessageBox, BeepFlushesTypedAhead) {
    m.script().keys("xo"); // both waiting: x beeps, o goes with the flush
    // The wait lets the tone end, or Esc would be flushed as well. The 0 below proves that the o
    // was dropped: it would have answered OK, which is 1.
    m.script().ticks(3).key(KEY_ESC);
    EXPECT_EQ(show("Go on?", nullptr, BUTTONS_OK_CANCEL), 0);
    // The tone starts at 880 and is then switched off; a second beep would add another pair.
    EXPECT_EQ(m.tones(), (std::vector<uint32_t>{880, 0}));
}

TEST_F(MessageBox, KeyPressedDuringBeepIsFlushed) {
    m.script().key(ch('x')).key(ch('o')); // o arrives while the tone sounds
    m.script().ticks(3).key(KEY_ESC);
    EXPECT_EQ(show("Go on?", nullptr, BUTTONS_OK_CANCEL), 0);
    EXPECT_EQ(beeps(m), 1);
}

TEST_F(MessageBox, HotkeyTypedAheadActsAtOnce) {
    m.script().keys("cx"); // c answers; x stays for whoever reads next
    EXPECT_EQ(show("Go on?", nullptr, BUTTONS_OK_CANCEL), 0);
    EXPECT_EQ(beeps(m), 0);
    // A key that answers the box does not flush, so the x is still waiting.
    EXPECT_EQ(vpc::keyCount(), 1);
}

TEST_F(MessageBox, RestoresScreenAfterEveryAnswer) {
    paintBackground();
    // Tab beeps and Right selects No, yet y answers Yes without Enter, whatever is selected.
    pressEach(m.script(), {KEY_TAB, KEY_RIGHT});
    m.script().key(ch('y'));
    EXPECT_EQ(show("Replace it?\nAll files", "Confirm", BUTTONS_YES_NO), 1);
    expectRestored();
}

TEST_F(MessageBox, OpensOverAnotherWindow) {
    paintBackground();
    // The window's frame is at row 11, column 11, so its text starts at 12, 12. The message box
    // starts at column 33 and leaves that word visible.
    m.script().check([&] {
        EXPECT_EQ(m.text(12, 12, 5), "under") << m.dump();
        EXPECT_EQ(m.text(12, 34, 12), "  Disk full.") << m.dump();
    });
    m.script().key(KEY_ENTER);
    std::vector<uint8_t> withWindow;
    m.run([&] {
        wopen(11, 11, 5, 60, 0x1F, WIN_SHADOW);
        wgotoxy(1, 1);
        wputs("under");
        withWindow = m.snapshot();
        // The same pool top afterwards means that the message box gave back what it took from the
        // window pool.
        uint8_t *poolBefore = windows.poolTop;
        int16_t r = messageBox("Disk full.", "Error", BUTTONS_OK, &scheme);
        // Compared before wclose(), while the window underneath is still open.
        EXPECT_TRUE(m.snapshot() == withWindow);
        EXPECT_EQ(windows.poolTop, poolBefore);
        wclose();
        return r;
    });
    expectRestored();
}

// Hotkey labels: what is drawn, how wide it is, which key it answers.
struct LabelCase {
    const char *label;
    std::string drawn;
    std::string attrs; // T textAttr, K hot attribute
    int16_t length;
    char hotkey;
};

void PrintTo(const LabelCase &c, std::ostream *os) {
    *os << '"' << c.label << '"';
}

class HotLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(HotLabels, DrawMeasureAndKey) {
    const LabelCase &c = GetParam();
    harness::Machine m;
    uint16_t offsetAfter = 0, attrAfter = 0;
    m.run([&] {
        // Two bytes a cell, counted from 0: four full rows and nine cells give 640 + 18 = 658.
        screen.cellOffset = 2 * 80 * 4 + 2 * 9; // row 5, column 10
        screen.textAttr = 0x17;
        drawHotLabel(c.label, 0x1E);
        offsetAfter = screen.cellOffset;
        attrAfter = screen.textAttr;
    });
    int n = int(c.drawn.size());
    EXPECT_EQ(m.text(5, 10, n), c.drawn);
    EXPECT_EQ(m.attrs(5, 10, n, {{'T', 0x17}, {'K', 0x1E}}), c.attrs);
    // The offset moves by the cells drawn, not by the characters of the label: "~OK" has three
    // characters but moves it 4 bytes.
    EXPECT_EQ(offsetAfter, 2 * 80 * 4 + 2 * (9 + n));
    // The hot attribute is used for single letters; afterwards the caller's text attribute must be
    // in force again.
    EXPECT_EQ(attrAfter, 0x17);
    EXPECT_EQ(hotLabelLen(c.label), c.length);
    EXPECT_EQ(hotLabelLen(c.label), n) << "drawing and measuring agree";
    EXPECT_EQ(hotKeyOf(c.label), c.hotkey);
}

// A tilde is left out and makes the next character hot. With nothing after it, it is drawn as
// ordinary text; after another tilde, it is itself the hot character. "~A~B" draws two hot
// letters, but only the first is the key.
INSTANTIATE_TEST_SUITE_P(
    Labels, HotLabels,
    testing::Values(LabelCase{"   ~Cancel   ", "   Cancel   ", "TTTKTTTTTTTT", 12, 'C'},
                    LabelCase{"~OK", "OK", "KT", 2, 'O'},
                    LabelCase{"plain", "plain", "TTTTT", 5, 0}, LabelCase{"", "", "", 0, 0},
                    LabelCase{"end~", "end~", "TTTT", 4, 0},
                    LabelCase{"a~~b", "a~b", "TKT", 3, '~'},
                    LabelCase{"~A~B", "AB", "KK", 2, 'A'}));

} // namespace
