// The desktop to the cell: title bar, backdrop, credit line, clock and
// status line, on 25-row and taller screens.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "input/sound.h"
#include "installer/desktop.h"
#include "installer/texts.h"
#include "screen/screen.h"
#include "tests/support/harness.h"

namespace {

const char SHADE = '\xB0';

// Paints the desktop on a cleared screen and lets two ticks pass, so that
// the clock has painted its cells.
void paint(harness::Machine &m) {
    m.run([] {
        detectVideo();
        clearScreen();
        paintDesktop();
        delayTicks(2);
        return 0;
    });
}

std::string creditRow() {
    std::string row(80, SHADE);
    int len = int(std::strlen(creditText));
    row.replace((80 - len) / 2, len, creditText);
    return row;
}

class Desktop : public testing::TestWithParam<uint16_t> {};

TEST_P(Desktop, CellByCell) {
    harness::Options o;
    o.rows = GetParam();
    harness::Machine m(o);
    paint(m);

    EXPECT_EQ(m.row(1),
              " Kelderan - Ashfall" + std::string(29, ' ') + "Replacement CD-ROM Install v1.0 ");
    EXPECT_EQ(m.attrs(1, 1, 80, {{'t', 0x1F}}), std::string(80, 't'));

    for (int r = 2; r <= 24; r++) {
        std::string expected = r == 22 ? creditRow() : std::string(80, SHADE);
        int width = r == 2 ? 73 : 80; // the clock holds columns 74-80 of row 2
        EXPECT_EQ(m.text(r, 1, width), expected.substr(0, width)) << "row " << r;
        EXPECT_EQ(m.attrs(r, 1, width, {{'b', 0x73}}), std::string(width, 'b')) << "row " << r;
    }

    // The clock: seven cells in 3Fh at row 2, columns 74-80.
    EXPECT_EQ(m.text(2, 74, 7), "10:00am");
    EXPECT_EQ(m.attrs(2, 74, 7, {{'c', 0x3F}}), std::string(7, 'c'));

    // The status line: blanks in 4Fh; rows below it as the clear left them.
    EXPECT_EQ(m.row(25), std::string(80, ' '));
    EXPECT_EQ(m.attrs(25, 1, 80, {{'s', 0x4F}}), std::string(80, 's'));
    EXPECT_EQ(screen.statusRow, 25);
    EXPECT_EQ(screen.statusAttr, 0x4F);
    for (int r = 26; r <= GetParam(); r++) {
        EXPECT_EQ(m.row(r), std::string(80, ' ')) << "row " << r;
        EXPECT_EQ(m.attrs(r, 1, 80, {{'k', 0x07}}), std::string(80, 'k')) << "row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Desktop, testing::Values(25, 43, 50));

TEST(Desktop, ClockIsFirstShownAtTheFirstTick) {
    harness::Machine m;
    m.run([] {
        detectVideo();
        clearScreen();
        paintDesktop();
        return 0;
    });
    EXPECT_EQ(m.text(2, 74, 7), std::string(7, SHADE));
}

} // namespace
