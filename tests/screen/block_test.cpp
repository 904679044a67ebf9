// The block copy of a rectangle of cells.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "screen/screen.h"
#include "tests/support/adapter_names.h"
#include "tests/support/harness.h"

namespace {

// Builds numbered cell images, hands them to vputblock and compares the simulated machine's video
// memory with what should be there. Each test detects the video mode first, because the accepted
// rectangle depends on the screen found. A copy that fits must return 1 and place every cell; one
// that doesn't must return 0 and leave the snapshot as it was. Characters advance along both rows
// and columns and the attribute is 0x10 plus the row, so a shifted or skipped row shows up.
std::vector<uint8_t> image(int cols, int rows) {
    std::vector<uint8_t> cells;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            cells.push_back(uint8_t('A' + (r + c) % 26));
            cells.push_back(uint8_t(0x10 + r));
        }
    return cells;
}

class BlockCopy : public testing::TestWithParam<vpc::Adapter> {};

TEST_P(BlockCopy, CopiesTheWholeScreenAndLeavesStateAlone) {
    harness::Machine m({.adapter = GetParam()});
    m.run(detectVideo);
    std::vector<uint8_t> cells = image(80, 25);
    // Cursor, cellOffset and textAttr get unusual values first, so a copy that used or reset any
    // of them would be caught below.
    int16_t result = m.run([&] {
        setCursorPos(5, 7);
        screen.cellOffset = 42;
        screen.textAttr = 0x4F;
        return vputblock(1, 1, 80, 25, cells.data());
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m.snapshot(), cells);
    EXPECT_EQ(screen.cellOffset, 42);
    EXPECT_EQ(screen.textAttr, 0x4F);
    EXPECT_EQ(m.cursorRow(), 5);
    EXPECT_EQ(m.cursorCol(), 7);
}

INSTANTIATE_TEST_SUITE_P(SnowAndDirect, BlockCopy,
                         testing::Values(vpc::Adapter::Cga, vpc::Adapter::VgaColor));

TEST(BlockCopy, InnerRectangleGoesRowByRow) {
    harness::Machine m;
    m.run(detectVideo);
    std::vector<uint8_t> cells = image(3, 2); // rows "ABC", "BCD"
    std::vector<uint8_t> before = m.snapshot();
    EXPECT_EQ(m.run([&] { return vputblock(10, 4, 12, 5, cells.data()); }), 1);
    // One column more is read on each side: columns 9 and 13 must still be blank around columns 10
    // to 12.
    EXPECT_EQ(m.text(4, 9, 5), " ABC ");
    EXPECT_EQ(m.text(5, 9, 5), " BCD ");
    EXPECT_EQ(m.attr(4, 10), 0x10);
    EXPECT_EQ(m.attr(5, 12), 0x11);
    EXPECT_EQ(m.text(3, 10, 3), "   ");
    EXPECT_EQ(m.text(6, 10, 3), "   ");
}

struct Rect {
    int16_t left, top, right, bottom;
};

void PrintTo(const Rect &r, std::ostream *os) {
    *os << r.left << "," << r.top << " to " << r.right << "," << r.bottom;
}

class BlockRejected : public testing::TestWithParam<Rect> {};

TEST_P(BlockRejected, OutsideTheScreenDrawsNothing) {
    harness::Machine m;
    m.run(detectVideo);
    // Larger than any rectangle tried here, 4000 cells against at most 2080 for 80 by 26.
    std::vector<uint8_t> cells = image(80, 50);
    std::vector<uint8_t> before = m.snapshot();
    Rect r = GetParam();
    EXPECT_EQ(m.run([&] { return vputblock(r.left, r.top, r.right, r.bottom, cells.data()); }), 0);
    EXPECT_EQ(m.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Rects, BlockRejected,
                         testing::Values(Rect{0, 1, 10, 1}, Rect{1, 0, 10, 1}, Rect{5, 1, 4, 1},
                                         Rect{1, 5, 10, 4}, Rect{1, 1, 81, 25}, Rect{1, 1, 80, 26},
                                         Rect{-3, 1, 10, 1}));

TEST(BlockCopy, FullImageOnAFortyColumnScreenIsRefused) {
    harness::Machine m({.cols = 40});
    m.run(detectVideo);
    std::vector<uint8_t> cells = image(80, 25);
    std::vector<uint8_t> before = m.snapshot();
    // The same rectangle succeeds at 80 columns; here it is refused whole, not clipped to the left
    // half.
    EXPECT_EQ(m.run([&] { return vputblock(1, 1, 80, 25, cells.data()); }), 0);
    EXPECT_EQ(m.snapshot(), before);
}

} // namespace
