// The BIOS cursor services, the cursor stack, scrolling and the clear.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/api/bios.h"
#include "screen/screen.h"
#include "tests/support/harness.h"

namespace {

// Runs the cursor, scroll and clear routines on a simulated machine and checks the result from two
// sides: the machine's own cursor and cells, and the program's global screen record. The fixture
// detects the video mode on construction, so screenRows, screenCols and videoSeg are set before a
// test body starts. Calls that touch the machine go through m.run, and the checks after it read
// the state they left behind.
class ScreenFixture : public testing::Test {
  protected:
    explicit ScreenFixture(harness::Options o = {}) : m(o) { m.run(detectVideo); }
    // Every cell distinct enough to see where it went.
    void fill() {
        // The attribute tells the row and the character the column: row 2, column 5 (from 0) holds
        // '5' in 0x22. Characters repeat after 64 columns, and none is a space, so a blank cell
        // can only come from the code under test.
        for (int r = 0; r < screen.screenRows; r++)
            for (int c = 0; c < screen.screenCols; c++)
                pokeWord(screen.videoSeg, uint16_t((r * screen.screenCols + c) * 2),
                         uint16_t((0x20 + r) << 8 | ('0' + c % 64)));
    }
    harness::Machine m;
};

using Cursor = ScreenFixture;

TEST_F(Cursor, PositionRoundTrip) {
    m.run([] {
        setCursorPos(12, 40);
        // The row is in the high byte and the column in the low one, both counted from 1: 12 is
        // 0x0C and 40 is 0x28.
        EXPECT_EQ(getCursorPos(), 0x0C28);
        setCursorPos(1, 1);
        EXPECT_EQ(getCursorPos(), 0x0101);
    });
    EXPECT_EQ(m.cursorRow(), 1);
    EXPECT_EQ(m.cursorCol(), 1);
    m.run([] { setCursorPos(26, 1); }); // below the last row: out of sight
    EXPECT_EQ(m.cursorRow(), 26);
}

struct ShowCase {
    uint16_t before;
    int16_t visible;
    uint16_t after;
};

void PrintTo(const ShowCase &c, std::ostream *os) {
    *os << "shape 0x" << std::hex << c.before << std::dec << ", visible " << c.visible;
}

// WithParamInterface only adds the parameter; TestWithParam would bring in a second testing::Test
// beside the fixture's.
class ShowCursor : public ScreenFixture, public testing::WithParamInterface<ShowCase> {};

TEST_P(ShowCursor, TouchesOnlyTheHiddenBit) {
    const ShowCase &c = GetParam();
    uint16_t shape = m.run([&] {
        setCursorShape(c.before);
        showCursor(c.visible);
        return getCursorShape();
    });
    EXPECT_EQ(shape, c.after);
    EXPECT_EQ(m.cursorShape(), c.after);
}

// Bit 0x2000 hides the cursor: 0x0607 becomes 0x2607 and back. Asking for the state already set
// changes nothing, and any nonzero visible, such as 5, means shown.
INSTANTIATE_TEST_SUITE_P(Shapes, ShowCursor,
                         testing::Values(ShowCase{0x0607, 0, 0x2607}, ShowCase{0x2607, 1, 0x0607},
                                         ShowCase{0x0607, 1, 0x0607}, ShowCase{0x2607, 0, 0x2607},
                                         ShowCase{0x0B0C, 5, 0x0B0C}, ShowCase{0x0B0C, 0, 0x2B0C}));

using CursorStack = ScreenFixture;

TEST_F(CursorStack, PopRestoresShapeAndPosition) {
    m.run([] {
        setCursorShape(0x0607);
        setCursorPos(3, 4);
        EXPECT_EQ(pushCursor(), 1);
        // Both values are changed after the push, so a pop that restored nothing would fail below.
        setCursorShape(0x2000);
        setCursorPos(20, 70);
        EXPECT_EQ(popCursor(), 1);
    });
    EXPECT_EQ(m.cursorShape(), 0x0607);
    EXPECT_EQ(m.cursorRow(), 3);
    EXPECT_EQ(m.cursorCol(), 4);
    EXPECT_EQ(screen.cursorDepth, 0);
}

TEST_F(CursorStack, EleventhPushIsRefusedAndSavesNothing) {
    m.run([] {
        for (int16_t i = 1; i <= CURSOR_STACK_SIZE; i++) {
            // Each push gets its own values: the third saves shape 0x0303 and position 0x0306, row
            // 3 and column 6.
            setCursorShape(uint16_t(0x0100 * i + i));
            setCursorPos(i, int16_t(i * 2));
            EXPECT_EQ(pushCursor(), 1) << "push " << i;
        }
        setCursorShape(0x0E0F);
        setCursorPos(24, 79);
        EXPECT_EQ(pushCursor(), 0);
    });
    // The refused push leaves the depth at 10 and the oldest entry at index 0, with no entry
    // overwritten by 0x0E0F.
    EXPECT_EQ(screen.cursorDepth, 10);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(screen.cursorStack[i].shape, 0x0100 * (i + 1) + i + 1);
        EXPECT_EQ(screen.cursorStack[i].position, (i + 1) << 8 | (i + 1) * 2);
    }
    // The saved entries come back last first.
    for (int i = 10; i >= 1; i--) {
        EXPECT_EQ(m.run(popCursor), 1);
        EXPECT_EQ(m.cursorRow(), i);
        EXPECT_EQ(m.cursorCol(), i * 2);
        EXPECT_EQ(m.cursorShape(), 0x0100 * i + i);
    }
    EXPECT_EQ(m.run(popCursor), 0);
}

TEST_F(CursorStack, PopOnEmptyStackMovesNothing) {
    m.run([] {
        setCursorShape(0x0607);
        setCursorPos(7, 9);
        EXPECT_EQ(popCursor(), 0);
    });
    EXPECT_EQ(screen.cursorDepth, 0);
    EXPECT_EQ(m.cursorRow(), 7);
    EXPECT_EQ(m.cursorCol(), 9);
    EXPECT_EQ(m.cursorShape(), 0x0607);
}

using Scroll = ScreenFixture;

TEST_F(Scroll, UpOneLineMovesTheRectangleAndBlanksItsLastRow) {
    m.run([&] { fill(); });
    std::vector<uint8_t> before = m.snapshot();
    m.run([] {
        screen.textAttr = 0x1E;
        // The arguments are lines, top, left, height and width: rows 3 to 12 and columns 5 to 24.
        scrollRegion(1, 3, 5, 10, 20);
    });
    auto cellBefore = [&](int r, int c) {
        // Rows and columns count from 1, the snapshot from 0, with the character before the
        // attribute in each cell's two bytes.
        size_t at = size_t(((r - 1) * 80 + (c - 1)) * 2);
        return uint16_t(before[at] | before[at + 1] << 8);
    };
    for (int r = 1; r <= 25; r++)
        for (int c = 1; c <= 80; c++) {
            bool inside = r >= 3 && r <= 12 && c >= 5 && c <= 24;
            // Inside, each row takes the one below it, except row 12, which becomes spaces (0x20)
            // in attribute 0x1E. Outside, nothing may change.
            uint16_t want = !inside ? cellBefore(r, c) : r == 12 ? 0x1E20 : cellBefore(r + 1, c);
            ASSERT_EQ(m.cell(r, c), want) << "row " << r << " col " << c;
        }
}

TEST_F(Scroll, DownAndClear) {
    m.run([&] { fill(); });
    std::vector<uint8_t> before = m.snapshot();
    m.run([] {
        screen.textAttr = 0x70;
        scrollRegion(-2, 5, 1, 4, 80); // rows 5-8 down by two
    });
    EXPECT_EQ(m.row(5), std::string(80, ' '));
    EXPECT_EQ(m.row(6), std::string(80, ' '));
    EXPECT_EQ(m.attr(6, 80), 0x70);
    // Old row 5 is now row 7, while row 9, just below the rectangle, keeps its own cell.
    EXPECT_EQ(m.cell(7, 3), uint16_t(before[(4 * 80 + 2) * 2] | before[(4 * 80 + 2) * 2 + 1] << 8));
    EXPECT_EQ(m.cell(9, 3), uint16_t(before[(8 * 80 + 2) * 2] | before[(8 * 80 + 2) * 2 + 1] << 8));
    m.run([] {
        screen.textAttr = 0x4F;
        // Zero lines blanks the whole rectangle, here rows 20 and 21, columns 10 to 14; the
        // neighbours checked below keep their characters.
        scrollRegion(0, 20, 10, 2, 5);
    });
    EXPECT_EQ(m.text(20, 9, 7).substr(1, 5), "     ");
    EXPECT_EQ(m.attr(21, 14), 0x4F);
    EXPECT_NE(m.ch(20, 9), ' ');
    EXPECT_NE(m.ch(20, 15), ' ');
    EXPECT_NE(m.ch(22, 10), ' ');
}

class ClearScreen50 : public ScreenFixture {
  protected:
    ClearScreen50() : ScreenFixture({.adapter = vpc::Adapter::VgaColor, .rows = 50}) {}
};

TEST_F(ClearScreen50, BlanksEveryRowInTextAttr) {
    // Without 50 detected rows, fill and the loop below would not cover the same screen.
    ASSERT_EQ(screen.screenRows, 50);
    m.run([&] {
        fill();
        setCursorPos(30, 30);
        screen.cellOffset = 1234;
        screen.textAttr = 0x1F;
        clearScreen();
    });
    for (int r = 1; r <= 50; r++) {
        ASSERT_EQ(m.row(r), std::string(80, ' ')) << r;
        ASSERT_EQ(m.attr(r, 1), 0x1F);
        ASSERT_EQ(m.attr(r, 80), 0x1F);
    }
    // The clear also sends cellOffset and the cursor back to the top left, but keeps textAttr.
    EXPECT_EQ(screen.cellOffset, 0);
    EXPECT_EQ(screen.textAttr, 0x1F);
    EXPECT_EQ(m.cursorRow(), 1);
    EXPECT_EQ(m.cursorCol(), 1);
}

} // namespace
