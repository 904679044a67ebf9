// The terms image cell by cell, and the terms screen's decision by the whole
// key code.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "input/keyboard.h"
#include "installer/terms.h"
#include "installer/texts.h"
#include "platform/host/vpc.h"
#include "screen/screen.h"
#include "tests/support/harness.h"

namespace {

const char TL = '\xC9', TR = '\xBB', BL = '\xC8', BR = '\xBC';
const char HZ = '\xCD', VT = '\xBA', DL = '\xCC', DR = '\xB9';

std::string line(char left, char fill, char right) {
    return std::string(1, left) + std::string(78, fill) + std::string(1, right);
}

// A row between the side borders with texts from the given columns.
std::string framed(std::initializer_list<std::pair<int, std::string>> texts) {
    std::string row = line(VT, ' ', VT);
    for (auto &t : texts)
        row.replace(t.first - 1, t.second.size(), t.second);
    return row;
}

std::string expectedRow(int r) {
    switch (r) {
    case 1:
        return line(TL, HZ, TR);
    case 2:
        return framed({{3, "Kelderan - Ashfall"}, {48, "Replacement CD-ROM Install v1.0"}});
    case 3:
    case 20:
        return line(DL, HZ, DR);
    case 4:
        return framed({{3, "****WARNING!**WARNING!**WARNING!**WARNING!**WARNING!**WARNING!**"
                           "WARNING!****"}});
    case 6:
        return framed({{10, "This program is designed to do only one thing - copy the files"}});
    case 7:
        return framed({{15, "needed to play \"Kelderan - Ashfall\" from your CD-ROM"}});
    case 8:
        return framed({{9, "to a directory called KELD under the root directory of your hard"}});
    case 9:
        return framed({{9, "disk drive (for example, C:\\KELD).  If this is not what you want"}});
    case 10:
        return framed({{20, "to do, PLEASE TERMINATE THIS PROGRAM NOW."}});
    case 12:
        return framed({{7, "This program is not produced or supported by Tavorn Software, Ltd.,"}});
    case 13:
        return framed({{12, "so please do not contact them for technical support on it."}});
    case 15: {
        int len = int(std::strlen(rightsNotice));
        return framed({{2 + (78 - len) / 2, rightsNotice}});
    }
    case 17:
        return framed({{10, "NO GUARANTEES OR WARRANTIES ARE PROVIDED FOR THIS PROGRAM ---"}});
    case 18:
        return framed({{27, "*USE AT YOUR OWN RISK!!!!*"}});
    case 22:
        return framed({{10, "Press Y if you agree to these terms - any other key will exit."}});
    case 24:
        return line(BL, HZ, BR);
    case 25:
        return std::string(80, ' ');
    default:
        return framed({});
    }
}

std::string imageRow(int r) {
    std::string s;
    for (int c = 1; c <= 80; c++)
        s += char(termsImage[((r - 1) * 80 + (c - 1)) * 2]);
    return s;
}

// One legend letter a cell: w 4Fh, y 4Eh, Y CEh, W CFh, k 0Fh.
std::string imageAttrs(int r) {
    std::string s;
    for (int c = 1; c <= 80; c++) {
        switch (termsImage[((r - 1) * 80 + (c - 1)) * 2 + 1]) {
        case 0x4F:
            s += 'w';
            break;
        case 0x4E:
            s += 'y';
            break;
        case 0xCE:
            s += 'Y';
            break;
        case 0xCF:
            s += 'W';
            break;
        case 0x0F:
            s += 'k';
            break;
        default:
            s += '?';
            break;
        }
    }
    return s;
}

std::string runs(std::initializer_list<std::pair<char, int>> parts) {
    std::string s;
    for (auto &p : parts)
        s += std::string(p.second, p.first);
    return s;
}

TEST(TermsImage, IsFourThousandBytes) {
    EXPECT_EQ(sizeof(termsImage), 4000u);
}

TEST(TermsImage, EveryRowHoldsItsCharacters) {
    for (int r = 1; r <= 25; r++)
        EXPECT_EQ(imageRow(r), expectedRow(r)) << "row " << r;
}

TEST(TermsImage, AttributeRuns) {
    EXPECT_EQ(imageAttrs(4), runs({{'w', 2}, {'y', 77}, {'w', 1}}));
    EXPECT_EQ(imageAttrs(10), runs({{'w', 56}, {'Y', 3}, {'w', 21}}));
    EXPECT_EQ(imageAttrs(18), runs({{'w', 27}, {'W', 24}, {'w', 29}}));
    EXPECT_EQ(
        imageAttrs(22),
        runs({{'w', 9}, {'y', 6}, {'Y', 1}, {'w', 1}, {'y', 30}, {'Y', 23}, {'y', 9}, {'w', 1}}));
    EXPECT_EQ(imageAttrs(25), std::string(80, 'k'));
    for (int r : {1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 23, 24})
        EXPECT_EQ(imageAttrs(r), std::string(80, 'w')) << "row " << r;
}

TEST(TermsImage, RunsCoverTheirWords) {
    auto at = [](int r, int c) { return char(termsImage[((r - 1) * 80 + (c - 1)) * 2]); };
    EXPECT_EQ(std::string() + at(10, 57) + at(10, 58) + at(10, 59), "NOW");
    EXPECT_EQ(at(18, 27), '*'); // the asterisks keep 4Fh
    EXPECT_EQ(at(18, 52), '*');
    EXPECT_EQ(at(22, 16), 'Y');
    EXPECT_EQ(at(22, 71), '.');
}

// The terms screen as the user sees it, and what each key decides.
class TermsScreen : public testing::Test {
  protected:
    int16_t run(harness::Machine &m) {
        return m.run([] {
            detectVideo();
            return showTerms();
        });
    }
};

TEST_F(TermsScreen, ShowsTheImageWithTheCursorHiddenAndClearsAfterwards) {
    harness::Machine m;
    m.script()
        .check([&] {
            std::vector<uint8_t> shown = m.snapshot();
            ASSERT_EQ(shown.size(), 4000u);
            EXPECT_EQ(0, std::memcmp(shown.data(), termsImage, 4000)) << m.dump();
            EXPECT_TRUE(getCursorShape() & CURSOR_HIDDEN);
        })
        .key(KEY_UPPER_Y);
    EXPECT_EQ(run(m), 0);
    for (int r = 1; r <= 25; r++) {
        EXPECT_EQ(m.row(r), std::string(80, ' '));
        EXPECT_EQ(m.attr(r, 1), 0x07);
    }
    EXPECT_TRUE(getCursorShape() & CURSOR_HIDDEN);
}

struct KeyCase {
    const char *name;
    uint16_t key;
    int16_t result;
};

void PrintTo(const KeyCase &c, std::ostream *os) {
    *os << c.name;
}

class TermsKey : public TermsScreen, public testing::WithParamInterface<KeyCase> {};

TEST_P(TermsKey, OnlyTheWholeCodeOfYAccepts) {
    harness::Machine m;
    m.script().key(GetParam().key);
    EXPECT_EQ(run(m), GetParam().result);
    EXPECT_EQ(m.row(2), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(Keys, TermsKey,
                         testing::Values(KeyCase{"ShiftY", 0x1559, 0}, KeyCase{"LowerY", 0x1579, 0},
                                         KeyCase{"AltY", 0x1500, 1},
                                         KeyCase{"KeypadAltY", 0x0059, 1},
                                         KeyCase{"KeypadAltLowerY", 0x0079, 1},
                                         KeyCase{"CtrlY", 0x1519, 1}, KeyCase{"Enter", 0x1C0D, 1},
                                         KeyCase{"Esc", 0x011B, 1}, KeyCase{"N", 0x314E, 1}),
                         [](const testing::TestParamInfo<KeyCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(TermsScreen, CtrlBreakRefuses) {
    harness::Machine m;
    m.script().ctrlBreak();
    EXPECT_EQ(run(m), 1);
}

TEST_F(TermsScreen, KeysTypedBeforeTheScreenAreDiscarded) {
    harness::Machine m;
    vpc::pressKey(KEY_UPPER_Y);
    vpc::pressKey(KEY_LOWER_Y);
    // Only the key pressed while the terms are shown answers them.
    m.script().check([&] { EXPECT_EQ(m.ch(4, 3), '*'); }).key(KEY_ESC);
    EXPECT_EQ(run(m), 1);
}

TEST_F(TermsScreen, NarrowScreenShowsNothingButTheKeyStillDecides) {
    harness::Options o;
    o.cols = 40;
    harness::Machine m(o);
    m.script().check([&] { EXPECT_EQ(m.row(1), std::string(40, ' ')); }).key(KEY_LOWER_Y);
    EXPECT_EQ(run(m), 0);
}

} // namespace
