// The desktop, drawn straight into video memory row by row.
#include "installer/desktop.h"

#include "hooks/clock.h"
#include "installer/texts.h"
#include "screen/screen.h"

namespace {

uint16_t rowStart(int16_t row) {
    return uint16_t((row - 1) * screen.screenCols * 2);
}

} // namespace

void paintDesktop(void) {
    // Title bar: the characters first, then one attribute over all 80 cells,
    // so that column 80 stays a blank in the bar's colour.
    screen.cellOffset = 0;
    vputs(titleLine);
    screen.cellOffset = 0;
    vputattrn(TITLE_ATTR, DESKTOP_WIDTH);

    // Backdrop over rows 2-25; row 25 becomes the status line below.
    for (int16_t row = 2; row <= 25; row++) {
        screen.cellOffset = rowStart(row);
        vputcn(BACKDROP_CHAR, DESKTOP_WIDTH);
        screen.cellOffset = rowStart(row);
        vputattrn(BACKDROP_ATTR, DESKTOP_WIDTH);
    }

    // Credit line, centred on an 80-column row.
    int16_t length = int16_t(sizeof(KELD_CREDIT_TEXT) - 1);
    screen.cellOffset =
        uint16_t(((CREDIT_ROW - 1) * screen.screenCols + (DESKTOP_WIDTH - length) / 2) * 2);
    screen.textAttr = BACKDROP_ATTR;
    vputs(creditText);

    clockStart(CLOCK_ROW, CLOCK_COL, CLOCK_ATTR);
    setStatusLine(STATUS_ROW, STATUS_ATTR);
}
