// The terms image, composed at compile time from its texts, borders and
// attribute runs, and the terms screen that shows it.
#include "installer/terms.h"

#include "input/keyboard.h"
#include "installer/texts.h"
#include "screen/screen.h"

namespace {

// Double-line box characters of code page 437.
constexpr uint8_t BOX_TOP_LEFT = 0xC9;
constexpr uint8_t BOX_TOP_RIGHT = 0xBB;
constexpr uint8_t BOX_BOTTOM_LEFT = 0xC8;
constexpr uint8_t BOX_BOTTOM_RIGHT = 0xBC;
constexpr uint8_t BOX_HORIZONTAL = 0xCD;
constexpr uint8_t BOX_VERTICAL = 0xBA;
constexpr uint8_t BOX_DIVIDER_LEFT = 0xCC;
constexpr uint8_t BOX_DIVIDER_RIGHT = 0xB9;

constexpr uint8_t ATTR_FRAME = 0x4F;        // bright white on red
constexpr uint8_t ATTR_YELLOW = 0x4E;       // yellow on red
constexpr uint8_t ATTR_BLINK_YELLOW = 0xCE; // blinking yellow on red
constexpr uint8_t ATTR_BLINK_WHITE = 0xCF;  // blinking bright white on red
constexpr uint8_t ATTR_LAST_ROW = 0x0F;     // bright white on black

struct TermsText {
    int16_t row;
    int16_t col; // first column; 0 centres the text between the side borders
    const char *text;
};

constexpr TermsText termsTexts[] = {
    {2, 3, "Kelderan - Ashfall"},
    {2, 48, "Replacement CD-ROM Install v1.0"},
    {4, 3, "****WARNING!**WARNING!**WARNING!**WARNING!**WARNING!**WARNING!**WARNING!****"},
    {6, 10, "This program is designed to do only one thing - copy the files"},
    {7, 15, "needed to play \"Kelderan - Ashfall\" from your CD-ROM"},
    {8, 9, "to a directory called KELD under the root directory of your hard"},
    {9, 9, "disk drive (for example, C:\\KELD).  If this is not what you want"},
    {10, 20, "to do, PLEASE TERMINATE THIS PROGRAM NOW."},
    {12, 7, "This program is not produced or supported by Tavorn Software, Ltd.,"},
    {13, 12, "so please do not contact them for technical support on it."},
    {15, 0, KELD_RIGHTS_NOTICE},
    {17, 10, "NO GUARANTEES OR WARRANTIES ARE PROVIDED FOR THIS PROGRAM ---"},
    {18, 27, "*USE AT YOUR OWN RISK!!!!*"},
    {22, 10, "Press Y if you agree to these terms - any other key will exit."},
};

// Runs of attributes over the base attribute of rows 1-24.
struct TermsRun {
    int16_t row;
    int16_t first; // columns, inclusive
    int16_t last;
    uint8_t attr;
};

constexpr TermsRun termsRuns[] = {
    {4, 3, 79, ATTR_YELLOW},         // the WARNING band and the blank after it
    {10, 57, 59, ATTR_BLINK_YELLOW}, // "NOW"
    {18, 28, 51, ATTR_BLINK_WHITE},  // "USE AT YOUR OWN RISK!!!!"
    {22, 10, 15, ATTR_YELLOW},       // "Press "
    {22, 16, 16, ATTR_BLINK_YELLOW}, // "Y"
    {22, 18, 47, ATTR_YELLOW},       // "if you agree to these terms - "
    {22, 48, 70, ATTR_BLINK_YELLOW}, // "any other key will exit"
    {22, 71, 79, ATTR_YELLOW},       // the full stop and the blanks after it
};

struct TermsCells {
    uint8_t bytes[TERMS_IMAGE_BYTES];
};

constexpr int16_t textLength(const char *s) {
    int16_t n = 0;
    while (s[n] != 0)
        n++;
    return n;
}

constexpr int16_t textColumn(const TermsText &t) {
    // Centred between the borders: columns 2-79 hold 78 cells.
    return t.col != 0 ? t.col : int16_t(2 + (TERMS_COLS - 2 - textLength(t.text)) / 2);
}

constexpr void putCell(TermsCells &img, int16_t row, int16_t col, uint8_t ch, uint8_t attr) {
    int16_t at = ((row - 1) * TERMS_COLS + (col - 1)) * 2;
    img.bytes[at] = ch;
    img.bytes[at + 1] = attr;
}

constexpr void putChar(TermsCells &img, int16_t row, int16_t col, uint8_t ch) {
    img.bytes[((row - 1) * TERMS_COLS + (col - 1)) * 2] = ch;
}

constexpr void putAttr(TermsCells &img, int16_t row, int16_t col, uint8_t attr) {
    img.bytes[((row - 1) * TERMS_COLS + (col - 1)) * 2 + 1] = attr;
}

constexpr void horizontalLine(TermsCells &img, int16_t row, uint8_t left, uint8_t right) {
    putChar(img, row, 1, left);
    for (int16_t c = 2; c < TERMS_COLS; c++)
        putChar(img, row, c, BOX_HORIZONTAL);
    putChar(img, row, TERMS_COLS, right);
}

constexpr TermsCells composeTerms() {
    TermsCells img{};
    for (int16_t r = 1; r <= TERMS_ROWS; r++)
        for (int16_t c = 1; c <= TERMS_COLS; c++)
            putCell(img, r, c, ' ', r == TERMS_ROWS ? ATTR_LAST_ROW : ATTR_FRAME);

    horizontalLine(img, 1, BOX_TOP_LEFT, BOX_TOP_RIGHT);
    horizontalLine(img, 3, BOX_DIVIDER_LEFT, BOX_DIVIDER_RIGHT);
    horizontalLine(img, 20, BOX_DIVIDER_LEFT, BOX_DIVIDER_RIGHT);
    horizontalLine(img, 24, BOX_BOTTOM_LEFT, BOX_BOTTOM_RIGHT);
    for (int16_t r = 2; r <= 23; r++) {
        if (r == 3 || r == 20) continue;
        putChar(img, r, 1, BOX_VERTICAL);
        putChar(img, r, TERMS_COLS, BOX_VERTICAL);
    }

    for (const TermsText &t : termsTexts) {
        int16_t col = textColumn(t);
        for (int16_t i = 0; t.text[i] != 0; i++)
            putChar(img, t.row, col + i, uint8_t(t.text[i]));
    }
    for (const TermsRun &run : termsRuns)
        for (int16_t c = run.first; c <= run.last; c++)
            putAttr(img, run.row, c, run.attr);
    return img;
}

// Every text lies between the side borders.
constexpr bool textsFit() {
    for (const TermsText &t : termsTexts) {
        int16_t col = textColumn(t);
        if (col < 2 || col + textLength(t.text) - 1 > TERMS_COLS - 1) return false;
    }
    return true;
}
static_assert(textsFit(), "every text of the terms screen lies between its borders");

constexpr TermsCells termsCells = composeTerms();

} // namespace

const uint8_t (&termsImage)[TERMS_IMAGE_BYTES] = termsCells.bytes;

int16_t showTerms(void) {
    clearScreen();
    showCursor(0);
    flushKeys();
    vputblock(1, 1, TERMS_COLS, TERMS_ROWS, termsImage);
    while (keyReady() == 0) {
    }
    KeyCode key = getKey();
    clearScreen();
    return (key == KEY_UPPER_Y || key == KEY_LOWER_Y) ? 0 : 1;
}
