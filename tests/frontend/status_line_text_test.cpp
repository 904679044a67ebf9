// The status line's text that an unattended run reports when its keys run
// out: the status row the program names to the machine, when it holds a
// status line (a blank first cell in the status attribute), as UTF-8
// without the blanks around it; nothing for any other row there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/unattended/headless.h"
#include "platform/host/vpc.h"

namespace {

TEST(StatusLineText, IsTheStatusRowsTextOnlyWhereAStatusLineIsShown) {
    const struct {
        const char *what;
        const char *row;   // the last row's characters (code page 437)
        uint8_t firstAttr; // of its first cell
        int16_t statusRow; // where the program keeps it
        const char *text;
    } cases[] = {
        {"a status line", " Copying  ", 0x70, 3, "Copying"},
        {"a character first", "xCopying  ", 0x70, 3, ""},
        {"a blank in another attribute", " Copying  ", 0x1F, 3, ""},
        {"no status row", " Copying  ", 0x70, 0, ""},
        {"a status row below the screen", " Copying  ", 0x70, 4, ""},
        {"only blanks", "          ", 0x70, 3, ""},
        {"a box character", " \xB3 Esc    ", 0x70, 3, "\xE2\x94\x82 Esc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> cells(3 * 10 * 2, 0);
        for (int i = 0; i < 10; i++) {
            cells[(2 * 10 + i) * 2] = uint8_t(c.row[i]);
            cells[(2 * 10 + i) * 2 + 1] = i == 0 ? c.firstAttr : 0x70;
        }
        vpc::ScreenView view{cells.data(), 3, 10, 0, 0, 0x0607, false, false};
        vpc::StatusLine line;
        line.row = c.statusRow;
        line.attr = 0x70;
        EXPECT_EQ(frontend::statusLineText(view, line), c.text);
    }
}

} // namespace
