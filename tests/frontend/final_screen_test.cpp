// The text left on the screen at the end, as keldinst prints it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/terminal/final_screen.h"

namespace {

// A blank text screen of two-byte cells, character then attribute. The view points into this
// object's own vector, so a copied Screen would still view the cells of the one it was copied
// from.
struct Screen {
    std::vector<uint8_t> cells;
    vpc::ScreenView view{};
    Screen(int rows, int cols) : cells(size_t(rows * cols * 2), 0) {
        for (size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 0x07;
        }
        view.cells = cells.data();
        view.rows = uint16_t(rows);
        view.cols = uint16_t(cols);
    }
    void put(int row, int col, const std::string &text) {
        // Rows and columns count from 1: row 3, column 5 of 80 is cell 164, byte 328. Attributes
        // stay as they were, and text too long for its row runs on into the next.
        for (size_t i = 0; i < text.size(); i++)
            cells[((row - 1) * view.cols + col - 1 + int(i)) * 2] = uint8_t(text[i]);
    }
};

TEST(FinalScreen, BlankScreenGivesNothing) {
    Screen s(25, 80);
    EXPECT_EQ(frontend::finalScreenText(s.view, true), "");
}

TEST(FinalScreen, RowsUpToTheLastTextWithoutTrailingBlanks) {
    Screen s(25, 80);
    s.put(1, 1, "Fatal error : wopen() out of static memory");
    s.put(3, 5, "x");
    // The empty row 2 stays as a bare newline, and column 5 gives four leading spaces.
    EXPECT_EQ(frontend::finalScreenText(s.view, true),
              "Fatal error : wopen() out of static memory\n\n    x\n");
}

TEST(FinalScreen, BoxCharactersAsUtf8OrAscii) {
    Screen s(2, 10);
    s.put(1, 1, "\xC9\xCD\xBB");
    EXPECT_EQ(frontend::finalScreenText(s.view, true), "\u2554\u2550\u2557\n");
    std::string ascii = frontend::finalScreenText(s.view, false);
    ASSERT_EQ(ascii.size(), 4u);
    for (char c : ascii.substr(0, 3))
        EXPECT_TRUE(c >= 0x20 && c < 0x7F);
}

} // namespace
