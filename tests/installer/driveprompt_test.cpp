// The drive prompts: the default letter, upper-casing, the refusal of the
// floppy drives, Esc, and entries that pass although they name no drive.
#include <string>

#include <gtest/gtest.h>

#include "input/keyboard.h"
#include "installer/driveprompt.h"
#include "screen/screen.h"
#include "tests/installer/screen_text.h"
#include "tests/support/harness.h"

namespace {

using installer_test::boxShows;
using installer_test::promptField;
using installer_test::statusLine;

// One row describes a whole prompt, so the same tests run for both drives. The buffer is the one
// handed to ask and read back afterwards; start is the letter the field must show before anything
// is typed.
struct PromptKind {
    const char *name;
    int16_t (*ask)(char *);
    char *buffer;
    const char *prompt;
    const char *title;
    const char *refusal;
    char start;
};

// The buffers are the installer's own global fields, so a prompt's result is read there and not
// from a copy.
const PromptKind kinds[] = {
    {"Source", askSourceDrive, installer.sourceDrive, "Enter the letter for your CD-ROM Drive",
     "Source Drive", "Can't install from floppy drives A or B!", 'D'},
    {"Target", askTargetDrive, installer.targetDrive, "Enter the letter for your Hard Drive",
     "Target Drive", "Can't install to floppy drives A or B!", 'C'},
};

void PrintTo(const PromptKind &k, std::ostream *out) {
    *out << k.name;
}

class DrivePrompt : public testing::TestWithParam<PromptKind> {
  protected:
    harness::Machine m;
    // Runs one whole prompt and returns its answer, 1 for accepted and 0 for Esc. The script must
    // be filled before the call, because the prompt takes its keys from it.
    int16_t ask() {
        const PromptKind &k = GetParam();
        return m.run([&] {
            detectVideo();
            setStatusLine(25, 0x4F);
            return k.ask(k.buffer);
        });
    }
    // The letter shown in the field and its attribute.
    void expectField(char letter, uint8_t attr) {
        installer_test::Place f = promptField(m, GetParam().prompt);
        // Row 0 means that the prompt was not found. The assertion leaves the helper before a cell
        // is read at that place and prints the screen instead.
        ASSERT_NE(f.row, 0) << m.dump();
        EXPECT_EQ(m.ch(f.row, f.col), uint8_t(letter));
        EXPECT_EQ(m.attr(f.row, f.col), attr);
    }
};

TEST_P(DrivePrompt, ShowsTheDefaultFreshAndAcceptsATypedLetterUpperCased) {
    const PromptKind &k = GetParam();
    m.script()
        .check([&] {
            // Checked before the first typed key, so this is the default letter in its fresh
            // state.
            expectField(k.start, 0x0F);
            EXPECT_TRUE(boxShows(m, k.prompt, k.title)) << m.dump();
            EXPECT_EQ(statusLine(m), "Press escape (ESC) to cancel");
        })
        .keys("e")
        .key(KEY_ENTER);
    EXPECT_EQ(ask(), 1);
    // The typed letter replaces the default and is stored in upper case: "e" over D or C gives
    // "E".
    EXPECT_STREQ(k.buffer, "E");
}

TEST_P(DrivePrompt, EscKeepsTheBuffer) {
    m.script().keys("x").key(KEY_ESC);
    EXPECT_EQ(ask(), 0);
    // The x reached the field but not the buffer, which is written on acceptance and not on Esc.
    EXPECT_EQ(GetParam().buffer[0], GetParam().start);
}

// A single ask covers all three rounds: a refusal does not return but shows a box, whose Enter
// leads back to the prompt with the refused letter in the field. Lower-case a is refused too and
// comes back as A.
TEST_P(DrivePrompt, FloppyLettersAreRefusedAndShownAgain) {
    const PromptKind &k = GetParam();
    m.script()
        .keys("a")
        .key(KEY_ENTER)
        .check([&] { EXPECT_TRUE(boxShows(m, k.refusal, nullptr)) << m.dump(); })
        .key(KEY_ENTER)
        .check([&] { expectField('A', 0x0F); })
        .keys("B")
        .key(KEY_ENTER)
        .check([&] { EXPECT_TRUE(boxShows(m, k.refusal, nullptr)) << m.dump(); })
        .key(KEY_ENTER)
        .check([&] {
            expectField('B', 0x0F);
            // The prompt's status line has to be there again after the refusal box has closed.
            EXPECT_EQ(statusLine(m), "Press escape (ESC) to cancel");
        })
        .keys("f")
        .key(KEY_ENTER);
    EXPECT_EQ(ask(), 1);
    EXPECT_STREQ(k.buffer, "F");
}

// The prompt turns away A and B and nothing else here, so a return of 1 does not promise a usable
// drive letter.
TEST_P(DrivePrompt, EntriesThatNameNoDrivePass) {
    const PromptKind &k = GetParam();
    for (const char *typed : {"1", "?"}) {
        m.script().keys(typed).key(KEY_ENTER);
        EXPECT_EQ(ask(), 1);
        EXPECT_STREQ(k.buffer, typed);
    }
    // Backspace clears the single character in the field, and Enter then accepts an empty entry:
    // the answer is still 1, with an empty string in the buffer.
    m.script().key(KEY_BACKSPACE).key(KEY_ENTER);
    EXPECT_EQ(ask(), 1);
    EXPECT_STREQ(k.buffer, "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, DrivePrompt, testing::ValuesIn(kinds),
                         [](const testing::TestParamInfo<PromptKind> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
