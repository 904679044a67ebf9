// The status line.
#include <gtest/gtest.h>

#include <string>

#include "screen/screen.h"
#include "tests/support/harness.h"

namespace {

class Status : public testing::Test {
  protected:
    Status() { m.run(detectVideo); }
    harness::Machine m;
};

TEST_F(Status, DoneFillsTheRowAndEndsAtItsEnd) {
    m.run([] { statusText("Done."); });
    EXPECT_EQ(m.row(25), " Done." + std::string(74, ' '));
    EXPECT_EQ(m.attrs(25, 1, 80, {{'s', 0x70}}), std::string(80, 's'));
    EXPECT_EQ(screen.cellOffset, 4000);
    EXPECT_EQ(screen.textAttr, 0x70);
}

TEST_F(Status, NewTextReplacesALongerOne) {
    m.run([] {
        statusText("Press escape (ESC) to cancel");
        statusText("Done.");
    });
    EXPECT_EQ(m.row(25), " Done." + std::string(74, ' '));
}

TEST_F(Status, SetStatusLineMovesAndClearsTheRow) {
    m.run([] {
        screen.textAttr = 0x07;
        screen.cellOffset = 0;
        vputs("keep");
        setStatusLine(24, 0x1E);
    });
    EXPECT_EQ(screen.statusRow, 24);
    EXPECT_EQ(screen.statusAttr, 0x1E);
    EXPECT_EQ(m.row(24), std::string(80, ' '));
    EXPECT_EQ(m.attrs(24, 1, 80, {{'s', 0x1E}}), std::string(80, 's'));
    EXPECT_EQ(m.attr(25, 1), 0x07);
    EXPECT_EQ(m.text(1, 1, 4), "keep");
    EXPECT_EQ(screen.cellOffset, 24 * 160);

    m.run([] { statusText("Copying"); });
    EXPECT_EQ(m.text(24, 1, 9), " Copying ");
    EXPECT_EQ(screen.cellOffset, 24 * 160);
}

struct LongCase {
    size_t length;
    std::string row; // what row 24 must read
};

class StatusLength : public Status, public testing::WithParamInterface<size_t> {};

// Up to 78 characters: a blank, the text and at least one blank, over a
// row that a longer text filled before. Longer texts are cut at the last
// column and never spill onto the next row.
TEST_P(StatusLength, StaysOnItsRow) {
    size_t len = GetParam();
    std::string text(len, 'x');
    std::string before(80, 'o');
    m.run([&] {
        setStatusLine(24, 0x70);
        statusText(before.c_str());
        screen.textAttr = 0x07;
        screen.cellOffset = 24 * 160;
        vputs("row25");
        statusText(text.c_str());
    });
    size_t shown = len < 79 ? len : 79;
    std::string expected(80, ' '); // a blank, the text shown, blanks to the end
    expected.replace(1, shown, shown, 'x');
    EXPECT_EQ(m.row(24), expected);
    EXPECT_EQ(m.text(25, 1, 5), "row25");
    EXPECT_EQ(m.attr(25, 1), 0x07);
}

INSTANTIATE_TEST_SUITE_P(Lengths, StatusLength, testing::Values(0, 1, 77, 78, 79, 80, 120));

} // namespace
