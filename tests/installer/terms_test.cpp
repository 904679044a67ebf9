// The terms image cell by cell, and the terms screen's decision by the whole
// key code.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/keyboard.h"
#include "installer/terms.h"
#include "installer/texts.h"
#include "platform/api/bios.h"
#include "platform/host/vpc.h"
#include "screen/screen.h"
#include "tests/support/harness.h"

namespace {

// The terms image as the user sees it (row 15: the rights notice of a
// default build), and its attributes: w 4Fh, y 4Eh, Y CEh (blinking),
// W CFh (blinking), k 0Fh.
const std::vector<std::string> termsPicture = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║ Kelderan - Ashfall                           Replacement CD-ROM Install v1.0 ║",
    "╠══════════════════════════════════════════════════════════════════════════════╣",
    "║ ****WARNING!**WARNING!**WARNING!**WARNING!**WARNING!**WARNING!**WARNING!**** ║",
    "║                                                                              ║",
    "║        This program is designed to do only one thing - copy the files        ║",
    "║             needed to play \"Kelderan - Ashfall\" from your CD-ROM             ║",
    "║       to a directory called KELD under the root directory of your hard       ║",
    "║       disk drive (for example, C:\\KELD).  If this is not what you want       ║",
    "║                  to do, PLEASE TERMINATE THIS PROGRAM NOW.                   ║",
    "║                                                                              ║",
    "║     This program is not produced or supported by Tavorn Software, Ltd.,      ║",
    "║          so please do not contact them for technical support on it.          ║",
    "║                                                                              ║",
    "║           \"Kelderan - Ashfall\" is copyright Tavorn Software, Ltd.            ║",
    "║                                                                              ║",
    "║        NO GUARANTEES OR WARRANTIES ARE PROVIDED FOR THIS PROGRAM ---         ║",
    "║                         *USE AT YOUR OWN RISK!!!!*                           ║",
    "║                                                                              ║",
    "╠══════════════════════════════════════════════════════════════════════════════╣",
    "║                                                                              ║",
    "║        Press Y if you agree to these terms - any other key will exit.        ║",
    "║                                                                              ║",
    "╚══════════════════════════════════════════════════════════════════════════════╝",
    "                                                                                ",
};
// One letter for each cell, row by row beside termsPicture, so the two tables must keep the same
// 25 rows of 80. Blanks have a letter too, since a blank cell still shows its background. Capitals
// stand for the small letter's attribute with the blink bit 80h added: 4Eh becomes CEh, 4Fh
// becomes CFh.
const std::vector<std::string> termsColours = {
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyw",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwYYYwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwWWWWWWWWWWWWWWWWWWWWWWWWwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwyyyyyyYwyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyYYYYYYYYYYYYYYYYYYYYYYYyyyyyyyyyw",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
};
const std::map<char, uint8_t> termsLegend = {
    {'w', 0x4F}, {'y', 0x4E}, {'Y', 0xCE}, {'W', 0xCF}, {'k', 0x0F}};

// A machine whose screen holds the image as the table has it.
class TermsImageShown : public testing::Test {
  protected:
    // Copies the table straight to text memory at B800:0000 without going through showTerms, so a
    // failure in these tests lies in the table and not in the code that displays it.
    TermsImageShown() {
        m.run([] { pokeBlock(0xB800, 0, termsImage, sizeof termsImage); });
    }
    harness::Machine m;
};

// 25 rows of 80 cells at two bytes each, character and attribute, make 4000. The fixture copies
// sizeof termsImage and a later test compares 4000 bytes, so both count on this size.
TEST(TermsImage, IsFourThousandBytes) {
    EXPECT_EQ(sizeof(termsImage), 4000u);
}

TEST_F(TermsImageShown, EveryRowHoldsItsCharacters) {
    EXPECT_TRUE(m.shows(1, 1, termsPicture));
}

TEST_F(TermsImageShown, AttributeRuns) {
    // The legend turns each letter into the attribute byte expected in that cell.
    EXPECT_TRUE(m.showsAttrs(1, 1, termsColours, termsLegend));
}

// Whatever notice the build fixes, it stands centred in row 15.
TEST_F(TermsImageShown, RightsNoticeIsCentred) {
    int len = int(std::strlen(rightsNotice));
    // Columns 2 to 79 lie between the frame lines, 78 cells. The 55 characters of the notice in
    // termsPicture leave 23 over; halved and rounded down that is 11, so the text starts in column
    // 13 and the odd blank falls to its right.
    int at = 2 + (78 - len) / 2;
    EXPECT_EQ(m.text(15, at, len), rightsNotice);
    // The blanks around the notice are checked as well, so remains of a longer text beside it
    // would show up.
    EXPECT_EQ(m.text(15, 2, at - 2), std::string(size_t(at - 2), ' '));
    EXPECT_EQ(m.text(15, at + len, 79 - at - len), std::string(size_t(79 - at - len), ' '));
}

// Ties column numbers to the characters of the table itself, with no machine needed. If a text
// moves, this tells that the colour runs have to move with it.
TEST(TermsImage, RunsCoverTheirWords) {
    // Rows and columns count from 1, and the character is the first byte of each pair: row 10,
    // column 57 is cell 9 * 80 + 56 = 776, at byte 1552.
    auto at = [](int r, int c) { return char(termsImage[((r - 1) * 80 + (c - 1)) * 2]); };
    EXPECT_EQ(std::string() + at(10, 57) + at(10, 58) + at(10, 59), "NOW");
    EXPECT_EQ(at(18, 27), '*'); // the asterisks keep 4Fh
    EXPECT_EQ(at(18, 52), '*');
    EXPECT_EQ(at(22, 16), 'Y');
    // The prompt of 62 characters starts in column 10, so its full stop is in column 71.
    EXPECT_EQ(at(22, 71), '.');
}

// The terms screen as the user sees it, and what each key decides.
class TermsScreen : public testing::Test {
  protected:
    // The caller owns the machine, so it can queue keys before the call and look at the screen
    // after it. The result is 0 for agreement and 1 for refusal.
    int16_t run(harness::Machine &m) {
        return m.run([] {
            detectVideo();
            return showTerms();
        });
    }
};

// The check stands before the key in the script because the image is gone once a key has been
// answered.
TEST_F(TermsScreen, ShowsTheImageWithTheCursorHiddenAndClearsAfterwards) {
    harness::Machine m;
    m.script()
        .check([&] {
            std::vector<uint8_t> shown = m.snapshot();
            // Guards the memcmp below from reading past a shorter snapshot. A failure here leaves
            // only the lambda, not the test.
            ASSERT_EQ(shown.size(), 4000u);
            EXPECT_EQ(0, std::memcmp(shown.data(), termsImage, 4000)) << m.dump();
            EXPECT_TRUE(getCursorShape() & CURSOR_HIDDEN);
        })
        .key(KEY_UPPER_Y);
    EXPECT_EQ(run(m), 0);
    for (int r = 1; r <= 25; r++) {
        EXPECT_EQ(m.row(r), std::string(80, ' '));
        // The attribute is sampled in column 1 of each row: 07h shows that the red background went
        // along with the characters.
        EXPECT_EQ(m.attr(r, 1), 0x07);
    }
    // The cursor is still hidden after the return, so a caller that needs it has to show it.
    EXPECT_TRUE(getCursorShape() & CURSOR_HIDDEN);
}

// A key is the BIOS code, scan code in the high byte and character in the low byte: 1559h is scan
// code 15h with 'Y' (59h).
struct KeyCase {
    const char *name;
    uint16_t key;
    int16_t result;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const KeyCase &c, std::ostream *os) {
    *os << c.name;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from TermsScreen.
class TermsKey : public TermsScreen, public testing::WithParamInterface<KeyCase> {};

TEST_P(TermsKey, OnlyTheWholeCodeOfYAccepts) {
    harness::Machine m;
    m.script().key(GetParam().key);
    EXPECT_EQ(run(m), GetParam().result);
    // Row 2 holds the title while the terms are up, so blanks here show that the screen is cleared
    // after a refusal as well as after agreement.
    EXPECT_EQ(m.row(2), std::string(80, ' '));
}

// AltY has the scan code of Y without its character, and the two KeypadAlt cases have the
// character without the scan code. Comparing either byte alone would accept some of them.
INSTANTIATE_TEST_SUITE_P(Keys, TermsKey,
                         testing::Values(KeyCase{"ShiftY", 0x1559, 0}, KeyCase{"LowerY", 0x1579, 0},
                                         KeyCase{"AltY", 0x1500, 1},
                                         KeyCase{"KeypadAltY", 0x0059, 1},
                                         KeyCase{"KeypadAltLowerY", 0x0079, 1},
                                         KeyCase{"CtrlY", 0x1519, 1}, KeyCase{"Enter", 0x1C0D, 1},
                                         KeyCase{"Esc", 0x011B, 1}, KeyCase{"N", 0x314E, 1}),
                         [](const testing::TestParamInfo<KeyCase> &info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// Ctrl-Break ends the wait with the same result as any refusing key.
TEST_F(TermsScreen, CtrlBreakRefuses) {
    harness::Machine m;
    m.script().ctrlBreak();
    EXPECT_EQ(run(m), 1);
}

TEST_F(TermsScreen, KeysTypedBeforeTheScreenAreDiscarded) {
    harness::Machine m;
    // Both accepting keys are waiting before showTerms starts. If either were kept, the result
    // would be 0 and not the 1 that Esc gives.
    vpc::pressKey(KEY_UPPER_Y);
    vpc::pressKey(KEY_LOWER_Y);
    // Only the key pressed while the terms are shown answers them.
    m.script().check([&] { EXPECT_EQ(m.ch(4, 3), '*'); }).key(KEY_ESC);
    EXPECT_EQ(run(m), 1);
}

// The image has rows of 80 cells and would not line up on 40 columns, so row 1 stays blank, yet y
// still returns 0.
TEST_F(TermsScreen, NarrowScreenShowsNothingButTheKeyStillDecides) {
    harness::Options o;
    o.cols = 40;
    harness::Machine m(o);
    m.script().check([&] { EXPECT_EQ(m.row(1), std::string(40, ' ')); }).key(KEY_LOWER_Y);
    EXPECT_EQ(run(m), 0);
}

} // namespace
