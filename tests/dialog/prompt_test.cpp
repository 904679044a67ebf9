// The prompt dialog and its line editor as the user sees and drives them:
// layout, the fresh default, editing keys, horizontal scrolling, the beep,
// and the caller's text and cursor afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "dialog/editor.h"
#include "dialog/prompt.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "tests/dialog/dialog_fixture.h"

namespace {

using namespace dialogtest;

// The middle dot of code page 437, drawn in the unused cells of the field.
const char FILL = '\xFA';

using PromptBox = DialogTest;

TEST_F(PromptBox, DriveLetterPromptToTheCell) {
    paintBackground();
    // Room for one character and the terminator; the maximum length passed to promptBox counts
    // characters only.
    char buffer[2] = "D";
    // The prompt has 38 characters, the margins, colon and brackets add 6, and the field has 1 + 1
    // = 2 cells: 46 inside the frame, 48 with it, starting at (80 - 48) / 2 + 1 = 17. The spare
    // cell gives the cursor a place after the last character. The field itself starts at column
    // 60.
    m.script().check([&] {
        expectFrame(11, 17, 5, 48);
        EXPECT_TRUE(m.shows(11, 17,
                            {
                                "╔══════════════════════════════════════════════╗",
                                "║                                              ║",
                                "║ Enter the letter for your CD-ROM Drive: [D·] ║",
                                "║                                              ║",
                                "╚══════════════════════════════════════════════╝",
                            }));
        EXPECT_EQ(m.attrs(13, 57, 6, legend), "NNNSNN") << "default in the selected colour";
        EXPECT_EQ(m.cursorRow(), 13);
        EXPECT_EQ(m.cursorCol(), 61) << "after the default";
        EXPECT_EQ(m.cursorShape() & CURSOR_HIDDEN, 0) << "cursor shown while editing";
    });
    // The default is still fresh, so the first letter replaces it instead of following it, and the
    // selected colour goes.
    m.script().key(ch('E')).check([&] {
        EXPECT_EQ(m.text(13, 60, 3), std::string("E") + FILL + "]");
        EXPECT_EQ(m.attrs(13, 60, 2, legend), "NN");
        EXPECT_EQ(m.cursorCol(), 61);
    });
    // The field already holds its one character, so F is refused; this is the one beep counted
    // below.
    pressEach(m.script(), {ch('F')});
    m.script().check([&] { EXPECT_EQ(m.text(13, 60, 2), std::string("E") + FILL); });
    m.script().key(KEY_ENTER);
    int16_t r = m.run([&] {
        return promptBox("Enter the letter for your CD-ROM Drive", buffer, 1, nullptr, &scheme);
    });
    EXPECT_EQ(r, 1);
    EXPECT_STREQ(buffer, "E");
    EXPECT_EQ(beeps(m), 1);
    expectRestored();
}

TEST_F(PromptBox, TitleAndEscKeepsBuffer) {
    paintBackground();
    char buffer[4] = "C";
    m.script().check([&] {
        // Interior 49 wide: the 13-cell label centred in it.
        EXPECT_TRUE(m.shows(11, 15, {"╔══════════════════╡ Hard Disk ╞══════════════════╗"}));
    });
    // Both edits show in the field only. The caller's buffer is written on Enter, so after Esc it
    // must still hold "C".
    pressEach(m.script(), {KEY_BACKSPACE, ch('x')});
    m.script().key(KEY_ESC);
    int16_t r = m.run([&] {
        return promptBox("Enter the letter for your Hard Disk Drive", buffer, 1, "Hard Disk",
                         &scheme);
    });
    EXPECT_EQ(r, 0);
    EXPECT_STREQ(buffer, "C");
    expectRestored();
}

TEST_F(PromptBox, LongPromptShrinksFieldWhichScrolls) {
    paintBackground();
    // Twenty characters would want a field of 21 cells, but 60 for the prompt and 6 around the
    // field leave 4 in a box 72 wide.
    std::string prompt(60, 'p');
    char buffer[32] = "";
    m.script().check([&] {
        expectFrame(11, 5, 5, 72);
        EXPECT_EQ(m.text(13, 67, 9), std::string(": [") + FILL + FILL + FILL + FILL + "] ");
    });
    // All five letters are kept though the field has four cells: c, d and e stand in columns 70 to
    // 72 and the cursor takes 73.
    m.script().keys("abcde").check([&] {
        EXPECT_EQ(m.text(13, 70, 5), std::string("cde") + FILL + "]");
        EXPECT_EQ(m.cursorCol(), 73);
    });
    m.script().key(KEY_ENTER);
    int16_t r = m.run([&] { return promptBox(prompt.c_str(), buffer, 20, "Long", &scheme); });
    EXPECT_EQ(r, 1);
    EXPECT_STREQ(buffer, "abcde");
    expectRestored();
}

// Builds its own machine because the heap size is fixed by the options at construction. The inside
// is 5 + 6 + 2 = 13 cells, so the box is 15 wide and starts at column 33.
TEST(PromptBoxAlone, WorksWithoutHeap) {
    harness::Options o;
    o.heapBytes = 0;
    harness::Machine bare(o);
    char buffer[2] = "D";
    bare.script().check([&] {
        EXPECT_EQ(bare.text(13, 33, 15), std::string("\xBA Drive: [D") + FILL + "] \xBA")
            << bare.dump();
    });
    bare.script().key(ch('e')).key(KEY_ENTER);
    EXPECT_EQ(bare.run([&] { return promptBox("Drive", buffer, 1, "Drive", &scheme); }), 1);
    EXPECT_STREQ(buffer, "e");
    EXPECT_EQ(vpc::heapInUse(), 0u);
}

// Keys and what the editor leaves in the caller's buffer.
struct EditCase {
    const char *name;
    const char *initial;
    // Limits typing only, without the terminator; a longer default is kept, as
    // LongerDefaultStaysWhole shows.
    int16_t maxLen;
    // Cells of the field on the screen. These cases pass maxLen + 1, which leaves a cell for the
    // cursor behind a full text.
    int16_t width;
    std::vector<KeyCode> keys;
    // 1 after Enter, 0 after Esc.
    int16_t result;
    const char *buffer;
    int beeps;
};

void PrintTo(const EditCase &c, std::ostream *os) {
    *os << c.name;
}

class EditorKeys : public testing::TestWithParam<EditCase> {};

TEST_P(EditorKeys, ResultAndBuffer) {
    const EditCase &c = GetParam();
    harness::Machine m;
    char buffer[40];
    // The editor writes to the buffer it is given, so it gets a copy and the test parameter stays
    // as it is.
    std::strcpy(buffer, c.initial);
    // A beep flushes waiting keys, so the keys after a refused one must not be waiting already.
    pressEachToTheEnd(m.script(), c.keys);
    int16_t r = m.run([&] { return editField(buffer, 5, 10, c.width, c.maxLen, &scheme); });
    EXPECT_EQ(r, c.result);
    EXPECT_STREQ(buffer, c.buffer);
    EXPECT_EQ(beeps(m), c.beeps);
}

// A default is fresh until an editing key, Tab or a letter arrives; a letter typed while it is
// fresh replaces it. Tab beeps but still ends the fresh state, so "D" becomes "Dx", while F1 beeps
// and leaves it fresh, so x replaces D. In LimitsBeep, Right and Del at the end and Left and
// Backspace at the start beep, 4 in all; Home and End stay silent even when there is nowhere to
// go. LongerDefaultStaysWhole beeps for Tab and for x, then Backspace cuts six letters to five.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditorKeys,
    testing::Values(
        EditCase{"EnterKeepsDefault", "D", 1, 2, {KEY_ENTER}, 1, "D", 0},
        EditCase{"LetterReplacesDefault", "D", 1, 2, {ch('e'), KEY_ENTER}, 1, "e", 0},
        EditCase{"SecondLetterBeepsAtMax", "D", 1, 2, {ch('e'), ch('f'), KEY_ENTER}, 1, "e", 1},
        EditCase{"LeftThenLetterAtMaxBeeps", "D", 1, 2, {KEY_LEFT, ch('x'), KEY_ENTER}, 1, "D", 1},
        EditCase{"LeftThenLetterInserts", "D", 2, 3, {KEY_LEFT, ch('x'), KEY_ENTER}, 1, "xD", 0},
        EditCase{"BackspaceDeletesDefault", "D", 1, 2, {KEY_BACKSPACE, KEY_ENTER}, 1, "", 0},
        EditCase{"EscAfterEdits", "D", 3, 4, {KEY_BACKSPACE, ch('x'), ch('y'), KEY_ESC}, 0, "D", 0},
        EditCase{"InsertInMiddle", "ac", 5, 6, {KEY_LEFT, ch('b'), KEY_ENTER}, 1, "abc", 0},
        EditCase{
            "DelAtCursor", "abc", 10, 11, {KEY_LEFT, KEY_LEFT, KEY_DEL, KEY_ENTER}, 1, "ac", 0},
        EditCase{"HomeEndEdits",
                 "abc",
                 10,
                 11,
                 {KEY_HOME, KEY_DEL, KEY_END, KEY_BACKSPACE, KEY_ENTER},
                 1,
                 "b",
                 0},
        EditCase{"HomeEndAtLimitsSilent",
                 "abc",
                 10,
                 11,
                 {KEY_END, KEY_HOME, KEY_HOME, KEY_ENTER},
                 1,
                 "abc",
                 0},
        EditCase{"LimitsBeep",
                 "ab",
                 10,
                 11,
                 {KEY_RIGHT, KEY_DEL, KEY_HOME, KEY_LEFT, KEY_BACKSPACE, KEY_ENTER},
                 1,
                 "ab",
                 4},
        EditCase{"F1KeepsFresh", "D", 1, 2, {KEY_F1, ch('x'), KEY_ENTER}, 1, "x", 1},
        EditCase{"OtherKeysKeepFresh",
                 "D",
                 1,
                 2,
                 {KEY_UP, KEY_DOWN, KEY_F2, KEY_ALT_O, CTRL_BREAK, ch('x'), KEY_ENTER},
                 1,
                 "x",
                 5},
        EditCase{"TabEndsFresh", "D", 2, 3, {KEY_TAB, ch('x'), KEY_ENTER}, 1, "Dx", 1},
        EditCase{"ShiftTabEndsFresh", "D", 1, 2, {KEY_SHIFT_TAB, ch('x'), KEY_ENTER}, 1, "D", 2},
        // Editing keys count only with their own scan code; anything else
        // by its character.
        EditCase{"CtrlHIsNotBackspace", "D", 2, 3, {KEY_CTRL_H, ch('x'), KEY_ENTER}, 1, "x", 1},
        EditCase{"EnterCharacterWithoutScanBeeps", "D", 1, 2, {0x000D, KEY_ENTER}, 1, "D", 1},
        EditCase{"EscCharacterWithoutScanBeeps", "D", 1, 2, {0x001B, KEY_ESC}, 0, "D", 1},
        EditCase{"LetterWithoutScanIsTyped", "D", 1, 2, {0x0041, KEY_ENTER}, 1, "A", 0},
        EditCase{"SpaceIsTyped", "D", 3, 4, {KEY_SPACE, ch('a'), KEY_ENTER}, 1, " a", 0},
        EditCase{"TildeIsTyped", "", 3, 4, {ch('~'), KEY_ENTER}, 1, "~", 0},
        EditCase{"DeleteCharacterIsNotText", "", 3, 4, {0x537F, KEY_ENTER}, 1, "", 1},
        EditCase{"LongerDefaultStaysWhole",
                 "abcdef",
                 3,
                 4,
                 {KEY_TAB, ch('x'), KEY_BACKSPACE, KEY_ENTER},
                 1,
                 "abcde",
                 2},
        EditCase{"ZeroMaxLen", "", 0, 1, {ch('a'), KEY_ENTER}, 1, "", 1}),
    [](const testing::TestParamInfo<EditCase> &i) { return std::string(i.param.name); });

// What the field shows after each key.
struct FieldStep {
    // A bare character such as 'e' will do, since text is taken by its character without a scan
    // code.
    KeyCode key; // 0: the field before any key
    std::string cells;
    std::string attrs;
    int cursorCell; // from 1
};

struct FieldCase {
    const char *name;
    const char *initial;
    int16_t maxLen;
    int16_t width;
    // Each step starts from the state the one before it left, so their order matters.
    std::vector<FieldStep> steps;
    const char *result;
};

void PrintTo(const FieldCase &c, std::ostream *os) {
    *os << c.name;
}

class FieldView : public testing::TestWithParam<FieldCase> {};

// Lets the cases write a dot for each unused cell. A case therefore cannot show a real full stop
// in the text.
std::string fill(const std::string &s) {
    std::string out = s;
    for (char &c : out)
        if (c == '.') c = FILL;
    return out;
}

TEST_P(FieldView, CellsAndCursor) {
    const FieldCase &c = GetParam();
    harness::Machine m;
    // The loop only queues keys and checks; they run later, inside editField, in the same order.
    for (size_t i = 0; i < c.steps.size(); i++) {
        const FieldStep &s = c.steps[i];
        if (s.key != 0) pressEach(m.script(), {s.key});
        // The index is copied because the check runs after the loop has ended; the step and the
        // machine are still there then and can be referred to.
        m.script().check([&m, &s, i] {
            SCOPED_TRACE("step " + std::to_string(i));
            int width = int(s.cells.size());
            EXPECT_EQ(m.text(5, 10, width), fill(s.cells));
            EXPECT_EQ(m.attrs(5, 10, width, legend), s.attrs);
            EXPECT_EQ(m.cursorRow(), 5);
            // The field starts at column 10, so cell 1 is column 9 + 1.
            EXPECT_EQ(m.cursorCol(), 9 + s.cursorCell);
        });
    }
    m.script().key(KEY_ENTER);
    char buffer[40];
    std::strcpy(buffer, c.initial);
    EXPECT_EQ(m.run([&] { return editField(buffer, 5, 10, c.width, c.maxLen, &scheme); }), 1);
    EXPECT_STREQ(buffer, c.result);
}

// With ten characters in five cells the view starts at g, which leaves the last cell for the
// cursor. Moving left, the view scrolls as soon as the cursor would reach the first cell, so one
// character stays visible before it: from cell 2 on h, Left shows "fghij" with the cursor again in
// cell 2, now on g. Backspace then removes f and Del removes g, leaving "abcdehij". Home is the
// exception with the cursor in cell 1, as nothing comes before it.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldView,
    testing::Values(
        FieldCase{"FreshDefault",
                  "D",
                  1,
                  2,
                  {{0, "D.", "SN", 2},
                   {KEY_F1, "D.", "SN", 2},
                   {KEY_LEFT, "D.", "NN", 1},
                   {KEY_RIGHT, "D.", "NN", 2}},
                  "D"},
        FieldCase{
            "FirstLetterReplaces", "D", 1, 2, {{0, "D.", "SN", 2}, {'e', "e.", "NN", 2}}, "e"},
        FieldCase{"TabEndsFreshKeepsText", "D", 1, 2, {{KEY_TAB, "D.", "NN", 2}}, "D"},
        FieldCase{"TenCharactersInFiveCells",
                  "abcdefghij",
                  20,
                  5,
                  {{0, "ghij.", "SSSSN", 5},
                   {KEY_HOME, "abcde", "NNNNN", 1},
                   {KEY_END, "ghij.", "NNNNN", 5},
                   {KEY_LEFT, "ghij.", "NNNNN", 4},
                   {KEY_LEFT, "ghij.", "NNNNN", 3},
                   {KEY_LEFT, "ghij.", "NNNNN", 2},
                   {KEY_LEFT, "fghij", "NNNNN", 2},
                   {KEY_BACKSPACE, "eghij", "NNNNN", 2},
                   {KEY_DEL, "ehij.", "NNNNN", 2},
                   {KEY_RIGHT, "ehij.", "NNNNN", 3},
                   {KEY_RIGHT, "ehij.", "NNNNN", 4},
                   {KEY_RIGHT, "ehij.", "NNNNN", 5},
                   {KEY_RIGHT, "ehij.", "NNNNN", 5},
                   {'x', "hijx.", "NNNNN", 5}},
                  "abcdehijx"},
        FieldCase{"TypingScrolls",
                  "",
                  10,
                  3,
                  {{0, "...", "NNN", 1},
                   {'a', "a..", "NNN", 2},
                   {'b', "ab.", "NNN", 3},
                   {'c', "bc.", "NNN", 3},
                   {'d', "cd.", "NNN", 3},
                   {KEY_HOME, "abc", "NNN", 1},
                   {KEY_DEL, "bcd", "NNN", 1}},
                  "bcd"}),
    [](const testing::TestParamInfo<FieldCase> &i) { return std::string(i.param.name); });

TEST(Editor, TypesAtMostHundredTwentyEightCharacters) {
    harness::Machine m;
    char buffer[200];
    // The filler makes a stray write visible, and the zero in the first byte makes the default
    // empty.
    std::memset(buffer, '#', sizeof buffer);
    buffer[0] = 0;
    // Twelve times ten digits and the eight letters below make exactly 128.
    for (int i = 0; i < 12; i++)
        m.script().keys("0123456789");
    m.script().keys("abcdefgh"); // 128 so far
    // The 129th character is refused although the caller allows 200: the editor has a limit of its
    // own.
    pressEach(m.script(), {ch('z')});
    m.script().key(KEY_ENTER);
    EXPECT_EQ(m.run([&] { return editField(buffer, 5, 10, 20, 200, &scheme); }), 1);
    EXPECT_EQ(std::strlen(buffer), 128u);
    EXPECT_EQ(std::string(buffer + 120), "abcdefgh");
    // The terminator is at index 128, so 129 is the first byte that must keep its filler.
    EXPECT_EQ(buffer[129], '#') << "nothing written past the terminator";
    EXPECT_EQ(beeps(m), 1);
}

// A default text longer than the editor can hold is cut at 128 characters
// instead of running past the edit buffer; Esc still leaves it untouched.
TEST(Editor, OverlongDefaultIsCut) {
    std::string longText(140, 'q');
    // Enter writes back the cut text of 128 characters, while Esc writes nothing and leaves all
    // 140. Each key gets a new machine and a new buffer.
    for (KeyCode last : {KEY_ESC, KEY_ENTER}) {
        harness::Machine m;
        char buffer[160];
        std::strcpy(buffer, longText.c_str());
        m.script().key(last);
        int16_t r = m.run([&] { return editField(buffer, 5, 10, 10, 128, &scheme); });
        EXPECT_EQ(r, last == KEY_ENTER ? 1 : 0);
        EXPECT_EQ(std::strlen(buffer), last == KEY_ENTER ? 128u : 140u);
    }
}

TEST(Editor, RestoresCursorShapeAndPosition) {
    harness::Machine m;
    char buffer[4] = "ab";
    // During editing the shape is the visible 0x0607, whatever the caller had set, and the cursor
    // stands after the two characters: 10 + 2 = 12.
    m.script().check([&] {
        EXPECT_EQ(m.cursorShape(), 0x0607);
        EXPECT_EQ(m.cursorCol(), 12);
    });
    m.script().key(KEY_ESC);
    m.run([&] {
        // Set inside the run, just before the call, so that these are the values the editor has to
        // save and put back.
        setCursorPos(20, 70);
        setCursorShape(0x2607);
        return editField(buffer, 5, 10, 4, 3, &scheme);
    });
    EXPECT_EQ(m.cursorRow(), 20);
    EXPECT_EQ(m.cursorCol(), 70);
    EXPECT_EQ(m.cursorShape(), 0x2607);
    // Depth 0 means that what the editor pushed has been taken off again.
    EXPECT_EQ(screen.cursorDepth, 0);
}

// With the cursor stack full the editor saves nothing, and so takes nothing
// off: the entries of its callers stay as they were.
TEST(Editor, FullCursorStackKeepsItsEntries) {
    harness::Machine m;
    char buffer[4] = "ab";
    m.script().key(KEY_ESC);
    m.run([&] {
        // Fills each entry with a different position, so that a lost or overwritten one can be
        // told from its neighbours.
        for (int16_t i = 0; i < CURSOR_STACK_SIZE; i++) {
            setCursorPos(int16_t(i + 1), int16_t(i + 1));
            pushCursor();
        }
        setCursorPos(20, 70);
        return editField(buffer, 5, 10, 4, 3, &scheme);
    });
    // Taking an entry off without having saved one would leave the depth one short; the test stops
    // here then, before it compares the entries.
    ASSERT_EQ(screen.cursorDepth, CURSOR_STACK_SIZE);
    // The row is in the high byte and the column in the low byte, so entry 0 is 0x0101 and entry 1
    // is 0x0202.
    for (int16_t i = 0; i < CURSOR_STACK_SIZE; i++)
        EXPECT_EQ(screen.cursorStack[i].position, (i + 1) << 8 | (i + 1)) << "entry " << i;
}

} // namespace
