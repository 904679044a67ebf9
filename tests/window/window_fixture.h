// A machine with a detected 80x25 colour screen filled with a pattern, so
// that every cell a window covers and gives back can be told apart.
#ifndef TESTS_WINDOW_WINDOW_FIXTURE_H
#define TESTS_WINDOW_WINDOW_FIXTURE_H

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/api/bios.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "screen/screen.h"
#include "tests/support/harness.h"
#include "window/window.h"

// Pattern cell of a screen position: no blanks, attributes 40h-57h.
inline uint16_t patternCell(int r, int c) {
    // Attribute in the high byte, character in the low: cell (1,1) gets attribute 42h and 'E', so
    // 4245h. A step right changes both bytes.
    return uint16_t((0x40 + (r + c) % 24) << 8 | ('A' + (r * 3 + c) % 26));
}

// What must come back after windows close.
struct Observed {
    std::vector<uint8_t> cells;
    int cursorRow, cursorCol;
    uint16_t cursorShape;
    // Compared as an address, so a static block left unreleased shows up even when the screen came
    // back right.
    uint8_t *poolTop;
    uint32_t heapInUse;
    // Only compared and printed, never followed, so it may outlive the window it points to.
    Window *top;
    bool operator==(const Observed &) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints it when a comparison fails, giving
// a count instead of thousands of raw cell bytes.
inline void PrintTo(const Observed &o, std::ostream *out) {
    size_t changed = 0;
    for (size_t i = 0; i < o.cells.size(); i += 2) {
        // Two bytes a cell, 160 a row: i = 162 is row 2, column 2.
        int r = int(i / 160) + 1, c = int(i / 2 % 80) + 1;
        if (uint16_t(o.cells[i] | o.cells[i + 1] << 8) != patternCell(r, c)) changed++;
    }
    *out << "{cells off the pattern " << changed << ", cursor " << o.cursorRow << "," << o.cursorCol
         << " shape " << std::hex << o.cursorShape << std::dec << ", pool used "
         << (o.poolTop - staticPool) << ", heap " << o.heapInUse << ", top " << o.top << "}";
}

class WindowFixture : public testing::Test {
  protected:
    explicit WindowFixture(harness::Options o = {}) : m(o) {
        m.run([] {
            // Must come first, as the loops take their bounds and segment from screen.
            detectVideo();
            for (int r = 1; r <= screen.screenRows; r++)
                for (int c = 1; c <= screen.screenCols; c++)
                    pokeWord(screen.videoSeg, uint16_t(((r - 1) * screen.screenCols + c - 1) * 2),
                             patternCell(r, c));
            setCursorShape(0x0607);
            setCursorPos(5, 6);
        });
    }
    // The values must stay in the order of Observed's fields, since they are matched by position.
    Observed observe() const {
        return {m.snapshot(),    m.cursorRow(),    m.cursorCol(),    m.cursorShape(),
                windows.poolTop, vpc::heapInUse(), windows.windowTop};
    }
    int16_t open(int16_t row, int16_t col, int16_t height, int16_t width, int16_t attr,
                 int16_t flags) {
        return m.run([&] { return wopen(row, col, height, width, attr, flags); });
    }
    void close() { m.run(wclose); }
    // Every cell outside the rectangle is as in before.
    void expectUnchangedOutside(const std::vector<uint8_t> &before, int top, int left, int rows,
                                int cols) const {
        std::vector<uint8_t> now = m.snapshot();
        for (int r = 1; r <= screen.screenRows; r++)
            for (int c = 1; c <= screen.screenCols; c++) {
                // Both ranges are half-open: top 3 with rows 4 skips rows 3 to 6. For a WIN_SHADOW
                // window the caller must add one row and one column.
                if (r >= top && r < top + rows && c >= left && c < left + cols) continue;
                size_t at = size_t(((r - 1) * screen.screenCols + c - 1) * 2);
                // A failure leaves only this function, at the first differing cell; the calling
                // test runs on.
                ASSERT_TRUE(now[at] == before[at] && now[at + 1] == before[at + 1])
                    << "row " << r << " col " << c;
            }
    }

    harness::Machine m;
};

#endif
