// The desktop, drawn straight into video memory row by row.
#include "installer/desktop.h"

#include "hooks/clock.h"
#include "installer/texts.h"
#include "screen/screen.h"

void paintDesktop(void) {
    // Title bar: the characters first, then one attribute over all 80 cells,
    // so that column 80 stays a blank in the bar's colour.
    seekCell(1, 1);
    vputs(titleLine);
    seekCell(1, 1);
    vputattrn(TITLE_ATTR, DESKTOP_WIDTH);

    // Backdrop over rows 2-25; row 25 becomes the status line below.
    for (int16_t row = 2; row <= 25; row++) {
        seekCell(row, 1);
        vputcn(BACKDROP_CHAR, DESKTOP_WIDTH);
        seekCell(row, 1);
        vputattrn(BACKDROP_ATTR, DESKTOP_WIDTH);
    }

    // Credit line, centred on an 80-column row.
    int16_t length = int16_t(sizeof(KELD_CREDIT_TEXT) - 1);
    seekCell(CREDIT_ROW, int16_t((DESKTOP_WIDTH - length) / 2 + 1));
    screen.textAttr = BACKDROP_ATTR;
    vputs(creditText);

    clockStart(CLOCK_ROW, CLOCK_COL, CLOCK_ATTR);
    setStatusLine(STATUS_ROW, STATUS_ATTR);
}
