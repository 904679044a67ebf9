// Text output into the top window: control characters, clipping, wrapping
// and scrolling, the view cursor and the hardware cursor, attributes, the
// title and formatted text.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/window/window_fixture.h"

namespace {

// A window with a text area of 3 lines of 10 cells: screen rows 6-8,
// columns 11-20, inside a frame on rows 5-9, columns 10-21.
class SmallWindow : public WindowFixture {
  protected:
    void openSmall(int16_t flags) { ASSERT_EQ(open(5, 10, 5, 12, 0x1E, flags), 1); }
    std::vector<std::string> lines() const {
        return {m.text(6, 11, 10), m.text(7, 11, 10), m.text(8, 11, 10)};
    }
    // Refers into the top window's own record, so a window must be open. The cursor in it counts
    // from 0 within the text area, while wgotoxy counts from 1.
    const WindowView &view() const { return windows.windowTop->views[0]; }
};

// The text comes in two parts around an optional wgotoxy, so a case can put the cursor where text
// alone would not take it. The wanted cursor is the view's, counted from 0.
struct OutputCase {
    const char *name;
    int16_t flags;
    const char *before;       // written from the home position
    int16_t gotoRow, gotoCol; // then wgotoxy, unless both are -1
    const char *after;
    std::vector<std::string> want; // the three lines
    int16_t cursorRow, cursorCol;
};

void PrintTo(const OutputCase &c, std::ostream *os) {
    *os << c.name;
}

// One blank line of the text area. It has to stand above outputCases, which copies it: objects of
// one file are initialised in the order they are defined.
const std::string B10(10, ' ');

// Tab stops are 8 apart. From column 3 a tab goes to 8. From column 8 it writes eight blanks:
// without wrapping they are clipped and the cursor stops at 10, with WIN_WRAP two end the line and
// six begin the next, so 'x' lands in column 6. A carriage return acts like a line feed, which is
// why "\r\n" moves down two lines.
const OutputCase outputCases[] = {
    {"Plain", 0, "abc", -1, -1, "", {"abc       ", B10, B10}, 0, 3},
    {"LineFeed", 0, "ab\ncd", -1, -1, "", {"ab        ", "cd        ", B10}, 1, 2},
    {"CarriageReturnIsANewLine", 0, "ab\rcd", -1, -1, "", {"ab        ", "cd        ", B10}, 1, 2},
    {"CrLfMovesDownTwo", 0, "ab\r\ncd", -1, -1, "", {"ab        ", B10, "cd        "}, 2, 2},
    {"BackspaceBlanksTheCellLeft", 0, "abcde\b", -1, -1, "", {"abcd      ", B10, B10}, 0, 4},
    {"BackspaceThenOverwrite", 0, "abcde\b\bX", -1, -1, "", {"abcX      ", B10, B10}, 0, 4},
    {"BackspaceAtColumnZero", 0, "ab\n\b", -1, -1, "", {"ab        ", B10, B10}, 1, 0},
    {"BackspaceAfterAFullLine", 0, "0123456789\b", -1, -1, "", {"012345678 ", B10, B10}, 0, 9},
    // Blanking the last cell of a line does not wrap: backspace stays on
    // its line.
    {"BackspaceAtTheEdgeOfAWrapWindow", WIN_WRAP, "", 1, 11, "\bx", {"         x", B10, B10}, 1, 0},
    // Text that starts past the edge of a wrap window: its first character
    // is dropped and wraps, the rest goes on the next line.
    {"PastTheEdgeOfAWrapWindow", WIN_WRAP, "", 1, 11, "xyz", {B10, "yz        ", B10}, 1, 2},
    {"TabAtColumnZero", 0, "\tx", -1, -1, "", {"        x ", B10, B10}, 0, 9},
    {"TabAtColumnThree", 0, "abc\tx", -1, -1, "", {"abc     x ", B10, B10}, 0, 9},
    {"TabAtAStopIsClipped", 0, "abcdefgh\tx", -1, -1, "", {"abcdefgh  ", B10, B10}, 0, 10},
    {"TabAtAStopWraps",
     WIN_WRAP,
     "abcdefgh\tx",
     -1,
     -1,
     "",
     {"abcdefgh  ", "      x   ", B10},
     1,
     7},
    {"PastTheEdgeIsDropped", 0, "0123456789AB", -1, -1, "", {"0123456789", B10, B10}, 0, 10},
    {"LineFeedAfterDroppedText",
     0,
     "0123456789AB\nX",
     -1,
     -1,
     "",
     {"0123456789", "X         ", B10},
     1,
     1},
    {"WrapAtTheEdge",
     WIN_WRAP,
     "0123456789AB",
     -1,
     -1,
     "",
     {"0123456789", "AB        ", B10},
     1,
     2},
    {"FullLineWrapsAtOnce", WIN_WRAP, "0123456789", -1, -1, "", {"0123456789", B10, B10}, 1, 0},
    {"WrapScrollsAtTheLastCell",
     WIN_WRAP,
     "aaaaaaaaaabbbbbbbbbbcccccccccc",
     -1,
     -1,
     "",
     {"bbbbbbbbbb", "cccccccccc", B10},
     2,
     0},
    {"LineFeedOnTheLastLineScrolls",
     0,
     "a\nb\nc\nd",
     -1,
     -1,
     "",
     {"b         ", "c         ", "d         "},
     2,
     1},
    {"CrLfOnTheLastLineScrollsTwice", 0, "a\nb\nc\r\n", -1, -1, "", {"c         ", B10, B10}, 2, 0},
    {"GotoCountsFromOne", 0, "", 2, 3, "x", {B10, "  x       ", B10}, 1, 3},
    {"GotoZeroIsHome", 0, "abc", 0, 0, "X", {"Xbc       ", B10, B10}, 0, 1},
    {"GotoOneOneIsHome", 0, "abc", 1, 1, "X", {"Xbc       ", B10, B10}, 0, 1},
    {"GotoPastTheEdgeDrops", 0, "", 1, 11, "x", {B10, B10, B10}, 0, 10},
    // Below the text area printable characters are dropped and each line
    // feed scrolls without bringing the cursor back.
    {"GotoBelowTheArea", 0, "a\nb\nc", 5, 1, "x\ny", {"b         ", "c         ", B10}, 4, 0},
    {"ControlCodesWithoutMeaningArePrintable",
     0,
     "\x0b\x0c\x1b\xcd\xff",
     -1,
     -1,
     "",
     {"\x0b\x0c\x1b\xcd\xff     ", B10, B10},
     0,
     5},
};

class WindowOutput : public SmallWindow, public testing::WithParamInterface<OutputCase> {};

TEST_P(WindowOutput, WritesAndMovesTheViewCursor) {
    const OutputCase &c = GetParam();
    openSmall(c.flags);
    m.run([&] {
        wputs(c.before);
        // Both values must be -1 to skip the call, so 0,0 is still passed on and tested as a
        // position.
        if (c.gotoRow != -1 || c.gotoCol != -1) wgotoxy(c.gotoRow, c.gotoCol);
        wputs(c.after);
    });
    // Wrapping happens as soon as a line is full. In WrapScrollsAtTheLastCell the 30th character
    // fills the last cell, so the area scrolls at once: the line of a's is lost and the cursor
    // waits at 2,0 on a blank line.
    EXPECT_EQ(lines(), c.want);
    EXPECT_EQ(view().cursorRow, c.cursorRow);
    // Without WIN_WRAP the column stops at 10, one past the last cell, and dropped characters do
    // not move it further. A line feed from there still goes to the next line.
    EXPECT_EQ(view().cursorCol, c.cursorCol);
    // Text, blanks and scrolled-in lines are all in the view's attribute;
    // the frame is untouched.
    for (int r = 6; r <= 8; r++)
        EXPECT_EQ(m.attrs(r, 11, 10, {{'v', 0x1E}}), std::string(10, 'v')) << r;
    // Both sides of the first text line and the middle of the top and bottom edges. Text clipped
    // one cell too late would overwrite the right side at column 21.
    EXPECT_EQ(m.ch(6, 10), 0xBA);
    EXPECT_EQ(m.ch(6, 21), 0xBA);
    EXPECT_EQ(m.ch(5, 15), 0xCD);
    EXPECT_EQ(m.ch(9, 15), 0xCD);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowOutput, testing::ValuesIn(outputCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmallWindow, NulIsAPrintableCharacterForWputc) {
    openSmall(0);
    m.run([] {
        // wputs cannot write this character, as it ends the string there, so only a direct call
        // can show it.
        wputc(0x00);
        // If the high byte were kept, it would run into the attribute and turn 1Eh into 1Fh.
        wputc(0x1FF); // only the low byte counts
    });
    EXPECT_EQ(m.cell(6, 11), 0x1E00);
    EXPECT_EQ(m.cell(6, 12), 0x1EFF);
    EXPECT_EQ(view().cursorCol, 2);
}

TEST_F(SmallWindow, RepeatCountsBelowOneWriteNothing) {
    openSmall(0);
    std::vector<uint8_t> before = m.snapshot();
    m.run([] {
        wputcn('x', 0);
        wputcn('x', -4);
    });
    EXPECT_EQ(m.snapshot(), before);
    // Shows that the call does write with a positive count, so the unchanged screen above is due
    // to the counts.
    m.run([] { wputcn('x', 4); });
    EXPECT_EQ(lines()[0], "xxxx      ");
}

TEST_F(SmallWindow, HardwareCursorFollowsWithWinCursor) {
    openSmall(WIN_CURSOR);
    struct Step {
        int16_t gotoRow, gotoCol; // -1: no goto
        const char *text;
        int wantRow, wantCol;
    };
    // The steps build on each other, the view cursor carrying over. Text cell 0,0 is at 6,11 on
    // the screen, so ten characters put the cursor at column 21. wgotoxy(4, 1) is view row 3,
    // which is screen row 9.
    const Step steps[] = {
        {-1, -1, "abc", 6, 14},
        {-1, -1, "defghij", 6, 21}, // past the last cell: on the right frame column
        {-1, -1, "\n", 7, 11},
        {4, 1, "", 9, 11},  // only the row beyond the area: on the bottom frame line
        {4, 11, "", 26, 1}, // both beyond: parked below the screen
        {3, 10, "", 8, 20},
        {-1, -1, "\b", 8, 19},
    };
    for (const Step &s : steps) {
        m.run([&] {
            // The row alone decides here, so a step without a goto needs -1 in it. Steps with
            // empty text test the goto by itself.
            if (s.gotoRow != -1) wgotoxy(s.gotoRow, s.gotoCol);
            wputs(s.text);
        });
        EXPECT_EQ(m.cursorRow(), s.wantRow) << s.text << " " << s.gotoRow << "," << s.gotoCol;
        EXPECT_EQ(m.cursorCol(), s.wantCol) << s.text << " " << s.gotoRow << "," << s.gotoCol;
    }
    // Clearing also takes the view cursor home, and the hardware cursor follows it to the first
    // text cell.
    m.run(wclear);
    EXPECT_EQ(m.cursorRow(), 6);
    EXPECT_EQ(m.cursorCol(), 11);
}

TEST_F(SmallWindow, WithoutWinCursorTheHardwareCursorStaysParked) {
    openSmall(0);
    m.run([] {
        // Text, a goto and a clear each move the view cursor, and none of them may bring the
        // hardware cursor back onto the screen.
        wputs("abc\nde");
        wgotoxy(2, 2);
        wclear();
    });
    EXPECT_EQ(m.cursorRow(), 26);
}

TEST_F(SmallWindow, SetAttrChangesOnlyLaterOutput) {
    openSmall(0);
    m.run([] { wputs("ab"); });
    std::vector<uint8_t> before = m.snapshot();
    m.run([] { wsetattr(0x4F); });
    EXPECT_EQ(m.snapshot(), before);
    // The 'c' follows "ab" on the first line and 'f' needs a fourth, so that line scrolls out and
    // d, e and f remain.
    m.run([] { wputs("c\nd\ne\nf"); }); // scrolls once
    EXPECT_EQ(lines(), (std::vector<std::string>{"d         ", "e         ", "f         "}));
    // Scrolling moves attributes along with characters: the 'd' is in the new attribute, the rest
    // of its line still in the one the window was opened with.
    EXPECT_EQ(m.attrs(6, 11, 10, {{'o', 0x1E}, {'n', 0x4F}}), "nooooooooo");
    EXPECT_EQ(m.attrs(8, 11, 10, {{'o', 0x1E}, {'n', 0x4F}}), "nnnnnnnnnn")
        << "the line scrolled in is blanked in the new attribute";
    m.run(wclear);
    EXPECT_EQ(m.attrs(7, 11, 10, {{'n', 0x4F}}), std::string(10, 'n'));
    EXPECT_EQ(m.attr(5, 10), 0x1E) << "the frame keeps its attribute";
    // The title belongs to the frame and takes the frame's attribute, not the one set for text.
    m.run([] { wtitle("t"); });
    EXPECT_EQ(m.attrs(5, 11, 10, {{'f', 0x1E}}), std::string(10, 'f'));
}

struct TitleCase {
    const char *title; // null: no label
    std::string want;  // row 5, columns 10-21: corners and the ten cells between
};

void PrintTo(const TitleCase &c, std::ostream *os) {
    // Null is a valid title here but not a valid C string for the stream, so it is printed in
    // words.
    if (c.title)
        *os << '"' << c.title << '"';
    else
        *os << "no title";
}

class WindowTitle : public SmallWindow, public testing::WithParamInterface<TitleCase> {};

TEST_P(WindowTitle, CentredLabelBetweenTheCorners) {
    openSmall(0);
    // A long title comes first, so that a shorter one or null has to redraw the whole edge and
    // leave no remains of it.
    m.run([] { wtitle("an earlier, longer title"); });
    m.run([] { wsetattr(0x70); });
    m.run([&] { wtitle(GetParam().title); });
    EXPECT_EQ(m.text(5, 10, 12), GetParam().want);
    EXPECT_EQ(m.attrs(5, 10, 12, {{'f', 0x1E}}), std::string(12, 'f'));
}

// The label needs four cells around its text, so of the ten between the corners at most six are
// left for the title, and "abcdefghij" is cut to "abcdef". "ab" leaves four fill cells, two on
// each side. "abc" leaves three, one left and two right. An empty title still draws its label,
// while null gives a plain edge.
INSTANTIATE_TEST_SUITE_P(
    Titles, WindowTitle,
    testing::Values(TitleCase{nullptr, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB"},
                    TitleCase{"", "\xC9\xCD\xCD\xCD\xB5  \xC6\xCD\xCD\xCD\xBB"},
                    TitleCase{"ab", "\xC9\xCD\xCD\xB5 ab \xC6\xCD\xCD\xBB"},
                    // An odd leftover puts the extra fill cell on the right.
                    TitleCase{"abc", "\xC9\xCD\xB5 abc \xC6\xCD\xCD\xBB"},
                    TitleCase{"abcdef", "\xC9\xB5 abcdef \xC6\xBB"},
                    TitleCase{"abcdefghij", "\xC9\xB5 abcdef \xC6\xBB"}));

// The installer's progress window with its title and one file line.
TEST_F(WindowFixture, ProgressWindowTitleAndFileLine) {
    ASSERT_EQ(open(11, 11, 5, 60, 0x1F, WIN_SHADOW), 1);
    // The path has 72 characters and the words before it 15, 87 in all: short enough for the
    // format buffer, too long for the window.
    std::string path = "E:\\KELDINST\\" + std::string(60, 'F');
    m.run([&] {
        wtitle("Copying Files");
        wgotoxy(2, 3);
        // wprintf formats the text and hands it to the function given first, so the clipping is
        // done by wputs.
        wprintf(wputs, "Current file:  %s", path.c_str());
    });
    // The label takes 17 of the 58 cells between the corners. Of the 41 left, 20 go to the left
    // and 21 to the right.
    EXPECT_TRUE(m.shows(11, 11, {"╔════════════════════╡ Copying Files ╞═════════════════════╗"}));
    std::string line = "Current file:  " + path;
    // wgotoxy(2, 3) leaves two blank cells, so 56 of the 58 columns remain for the line.
    EXPECT_EQ(m.text(13, 12, 58), "  " + line.substr(0, 56));
    EXPECT_EQ(m.ch(13, 70), 0xBA);
    // The lines above and below stay blank: without WIN_WRAP the rest of the path is dropped, not
    // continued.
    EXPECT_EQ(m.text(12, 12, 58), std::string(58, ' '));
    EXPECT_EQ(m.text(14, 12, 58), std::string(58, ' '));
    EXPECT_EQ(windows.windowTop->views[0].cursorCol, 58);
}

std::string captured;
// Stands in for wputs and copies the text, so that it can be compared after the run.
void capture(const char *text) {
    captured = text;
}

TEST_F(WindowFixture, FormattedTextIsCutToTheBuffer) {
    // The window is needed although nothing is written to it, as wprintf does nothing without one.
    open(2, 2, 5, 20, 0x1F, 0);
    std::string longText(200, 'q');
    captured.clear();
    m.run([&] { wprintf(capture, "%s|%d", longText.c_str(), 42); });
    // The formatted text would be 203 characters long. The first 133 are kept and index 133 holds
    // the terminator, so the "|42" is lost.
    EXPECT_EQ(captured, std::string(133, 'q'));
    EXPECT_EQ(formatBuf[133], '\0');
    // A shorter text afterwards must come out whole, with nothing left over from the long one.
    m.run([] { wprintf(capture, "Current file:  %s", "E:\\KELDINST\\A.DAT"); });
    EXPECT_EQ(captured, "Current file:  E:\\KELDINST\\A.DAT");
}

TEST_F(WindowFixture, WindowWithoutTextAreaTakesNoOutput) {
    // The shadow takes row 25, so the window is row 24 alone and has no line inside a frame.
    ASSERT_EQ(open(24, 1, 5, 10, 0x1F, WIN_SHADOW), 1); // one row high
    ASSERT_EQ(windows.windowTop->height, 1);
    std::vector<uint8_t> before = m.snapshot();
    m.run([] {
        // Includes a line feed, a tab and a backspace, since scrolling and blanking must also
        // leave the row as it is.
        wputs("abc\n\t\b");
        wclear();
    });
    EXPECT_EQ(m.snapshot(), before);
}

TEST_F(WindowFixture, EveryOperationWithoutAWindowDoesNothing) {
    Observed before = observe();
    // A known value shows whether wprintf called its output function at all, which an empty string
    // could not tell apart from empty text.
    captured = "untouched";
    m.run([] {
        wclose();
        wcloseall();
        wclear();
        wsyncursor();
        wgotoxy(2, 2);
        wputc('x');
        wputs("abc\n");
        wputcn('y', 5);
        wsetattr(0x4F);
        wtitle("title");
        wtitle(nullptr);
        wnewline();
        wprintf(capture, "%s", "formatted");
    });
    EXPECT_EQ(observe(), before);
    EXPECT_EQ(captured, "untouched");
}

} // namespace
