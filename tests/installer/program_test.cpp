// The whole program: one installation from the terms screen to the exit
// status, the cancellations, the same-drive box, the failures with the
// progress window left under the final box, and the critical-error box of a
// disk error inside the copy.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/keyboard.h"
#include "input/sound.h"
#include "installer/installer.h"
#include "platform/api/dos.h"
#include "platform/dosfs/faults.h"
#include "tests/installer/install_fixture.h"
#include "tests/installer/screen_text.h"

namespace {

using installer_test::boxShows;
using installer_test::onScreen;
using installer_test::promptField;
using installer_test::readFile;
using installer_test::statusLine;
namespace fs = std::filesystem;
using vpc::FaultKind;
using vpc::FaultOp;

// These tests run the whole installer on the virtual PC and play a user's session against it. The
// helpers prompt, box and outcome queue a screen check each and return the script, so that the
// answering key can be chained on; nothing happens until run starts installerMain, which then
// meets the steps in the order they were queued. Faults and changed boot options must be in place
// before that. Afterwards the tests compare the exit status, the texts collected in seen, the
// screen and the files in C:\KELD. ProgramCopy shortens the way to the copy for the tables of disk
// errors, Ctrl-C and ways out.
const char SOURCE_PROMPT[] = "Enter the letter for your CD-ROM Drive";
const char TARGET_PROMPT[] = "Enter the letter for your Hard Drive";
// Key codes as the BIOS returns them: the scan code in the high byte, the character in the low
// one. 0x1372 is scan code 13h with a lower-case r, and the next two carry a and c in the same
// way.
const uint16_t KEY_LETTER_R = 0x1372;
const uint16_t KEY_LETTER_A = 0x1E61;
const uint16_t KEY_LETTER_C = 0x2E63;

class Program : public installer_test::InstallFixture {
  protected:
    std::vector<std::string> seen; // what each check saw, in order

    // The base class has to go first, because it maps the drives and sets the source directory
    // that addSource writes to. The machine is booted last, over finished drives, and a test that
    // needs other options boots again.
    void SetUp() override {
        InstallFixture::SetUp();
        addSource("ONE.DAT", 25000);
        addSource("TWO.TXT", 10240);
        addSource("EMPTY", 0);
        boot();
    }

    // Starts the installer as a program and returns its exit status: 0 after a complete
    // installation, 255 after a refusal, a cancellation or a failure.
    int run() { return m->runProgram(installerMain); }

    // Checks, and notes, that a prompt shows the letter in the fresh colour.
    harness::Script &prompt(const char *text, char letter) {
        // The lambda runs long after this call has returned, so it copies the pointer and the
        // letter. The text itself must live until run is over, as the constants above do.
        return m->script().check([=, this] {
            // Noted before the assertions, so seen keeps the path the program took even when a
            // prompt looks wrong.
            seen.push_back(text);
            installer_test::Place f = promptField(*m, text);
            ASSERT_NE(f.row, 0) << m->dump();
            EXPECT_EQ(m->ch(f.row, f.col), uint8_t(letter)) << m->dump();
            // 0x0F marks a preset letter that nobody has touched; once a key is typed the field
            // turns to 0x1F.
            EXPECT_EQ(m->attr(f.row, f.col), 0x0F);
            EXPECT_EQ(statusLine(*m), "Press escape (ESC) to cancel");
        });
    }
    // Checks, and notes, a box with its title (null: none).
    harness::Script &box(const std::string &text, const char *title) {
        // Capturing the string by value copies the text it refers to, so a caller may pass a
        // temporary.
        return m->script().check([=, this] {
            seen.push_back(text);
            EXPECT_TRUE(boxShows(*m, text, title)) << m->dump();
        });
    }
    // The outcome box: "Done." below it.
    harness::Script &outcome(const std::string &text) {
        // Queues two checks, the box and then the status line, before the caller's key closes the
        // box.
        box(text, nullptr);
        return m->script().check([this] { EXPECT_EQ(statusLine(*m), "Done."); });
    }

    void expectClearedScreen() {
        for (int r = 1; r <= 25; r++) {
            EXPECT_EQ(m->row(r), std::string(80, ' ')) << "row " << r;
            // The legend turns attribute 0x07 into k, so a row in the plain DOS colours reads as
            // 80 times k. A cell with another attribute breaks the comparison.
            EXPECT_EQ(m->attrs(r, 1, 80, {{'k', 0x07}}), std::string(80, 'k')) << "row " << r;
        }
        EXPECT_EQ(m->cursorRow(), 1);
        EXPECT_EQ(m->cursorCol(), 1);
        // Bit 0x2000 of the cursor shape is the BIOS flag that hides the cursor, so it must be
        // clear when the program ends.
        EXPECT_EQ(m->cursorShape() & 0x2000, 0) << "the cursor hidden at the DOS prompt";
    }
};

TEST_F(Program, OneInstallationFromStartToEnd) {
    // Listed before the run, through the same DOS search, so it serves as the expected contents of
    // C:\KELD.
    std::vector<std::string> files = listing();
    // 1Ch is the timer tick and 24h the critical-error handler. Both are read before the program
    // starts, to be compared after it has ended.
    InterruptHandler timer = m->run([] { return dosGetVector(0x1C); });
    InterruptHandler critical = m->run([] { return dosGetVector(0x24); });

    m->script().check([this] { EXPECT_EQ(m->text(4, 3, 12), "****WARNING!"); }).key(KEY_UPPER_Y);
    prompt(SOURCE_PROMPT, 'D')
        .check([this] {
            EXPECT_EQ(m->text(1, 1, 19), " Kelderan - Ashfall");
            // 0xB0 is the shaded character of the desktop, which is painted by the time of the
            // first prompt.
            EXPECT_EQ(m->ch(3, 1), 0xB0);
        })
        .keys("E")
        .check([this] {
            installer_test::Place f = promptField(*m, SOURCE_PROMPT);
            // The typed letter has replaced the preset D and is not appended to it.
            EXPECT_EQ(m->ch(f.row, f.col), 'E');
            EXPECT_EQ(m->attr(f.row, f.col), 0x1F);
        })
        .key(KEY_ENTER);
    // C: is already preset, so Enter alone accepts it.
    prompt(TARGET_PROMPT, 'C').key(KEY_ENTER);
    outcome("Installation Successful.")
        .check([this] {
            // The progress window has closed again.
            EXPECT_EQ(m->ch(11, 11), 0xB0) << m->dump();
        })
        .key(KEY_ENTER);

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(seen,
              (std::vector<std::string>{SOURCE_PROMPT, TARGET_PROMPT, "Installation Successful."}));
    expectClearedScreen();
    for (const std::string &f : files) {
        std::string name = f.substr(12);
        EXPECT_EQ(readFile(c + "/KELD/" + name), readFile(source + "/" + name)) << name;
    }
    // The loop above proves that no listed file is missing; the equal count proves that there is
    // nothing else in \KELD.
    EXPECT_EQ(std::distance(fs::directory_iterator(c + "/KELD"), {}), long(files.size()));
    // The exit-time list gave the vectors back.
    EXPECT_EQ(m->run([] { return dosGetVector(0x1C); }), timer);
    // DOS would go on calling a handler inside a program that has ended, so the vector must point
    // where it did before the start.
    EXPECT_EQ(m->run([] { return dosGetVector(0x24); }), critical);
}

// The clock stops before the last clear: a tick between that clear and
// the exit would otherwise paint it on the cleared screen.
TEST_F(Program, NoTickPaintsTheClockOnTheClearedScreen) {
    m->script().key(KEY_UPPER_Y);
    prompt(SOURCE_PROMPT, 'D').keys("E").key(KEY_ENTER);
    prompt(TARGET_PROMPT, 'C').key(KEY_ENTER);
    // The ticks are switched on when the final box is already up, so they fall into the closing
    // steps after Enter, which are the ones this test is about.
    outcome("Installation Successful.").check([this] { m->tickAtEveryCall(); }).key(KEY_ENTER);

    EXPECT_EQ(run(), 0);
    expectClearedScreen();
}

// Refusing the terms leads neither to a prompt nor to an outcome box, so one key is the whole
// script.
TEST_F(Program, TermsRefusedEndsAtOnce) {
    m->script().key(KEY_ESC);
    EXPECT_EQ(run(), 255);
    expectClearedScreen();
    EXPECT_FALSE(fs::exists(c + "/KELD"));
}

TEST_F(Program, EscAtTheCdRomPromptCancels) {
    // Lower-case y accepts the terms just as the upper-case one does in the other tests.
    m->script().key(KEY_LOWER_Y);
    prompt(SOURCE_PROMPT, 'D').key(KEY_ESC);
    outcome("Installation Cancelled.").key(KEY_ENTER);
    EXPECT_EQ(run(), 255);
    // The list goes straight from the first prompt to the outcome, so the question for the hard
    // disk was never asked.
    EXPECT_EQ(seen, (std::vector<std::string>{SOURCE_PROMPT, "Installation Cancelled."}));
    expectClearedScreen();
}

TEST_F(Program, EscAtTheHardDiskPromptCancels) {
    m->script().key(KEY_LOWER_Y);
    prompt(SOURCE_PROMPT, 'D').keys("E").key(KEY_ENTER);
    prompt(TARGET_PROMPT, 'C').key(KEY_ESC);
    outcome("Installation Cancelled.").key(KEY_ENTER);
    EXPECT_EQ(run(), 255);
    // Both letters are asked for before anything is written, so a cancelled prompt leaves no
    // directory that would block the next attempt.
    EXPECT_FALSE(fs::exists(c + "/KELD"));
}

// The same letter twice, and what the same-drive box's answer leads to.
struct SameDriveCase {
    const char *name;
    // The key pressed in the same-drive box, either a button's letter or the plain Enter or Esc.
    uint16_t answer;
    // True when the answer leads back to the prompts, false when it ends the program as cancelled.
    bool retry;
};

void PrintTo(const SameDriveCase &s, std::ostream *out) {
    *out << s.name;
}

class SameDrive : public Program, public testing::WithParamInterface<SameDriveCase> {};

TEST_P(SameDrive, AsksAgainOrCancels) {
    const char sameText[] = "Source and Target drives can't be the same!!!";
    m->script().key(KEY_UPPER_Y);
    // A lower-case c counts as the same drive as the preset C, and the retry below shows it as a
    // capital letter.
    prompt(SOURCE_PROMPT, 'D').keys("c").key(KEY_ENTER);
    prompt(TARGET_PROMPT, 'C').key(KEY_ENTER);
    box(sameText, "Error - Try Again")
        .check([this] {
            EXPECT_TRUE(onScreen(*m, "Retry"));
            EXPECT_TRUE(onScreen(*m, "Cancel"));
        })
        .key(GetParam().answer);
    // The script has to be complete before run, so the rest of the session is queued here
    // according to the answer.
    if (GetParam().retry) {
        // Both prompts again, each with the letter last entered.
        prompt(SOURCE_PROMPT, 'C').keys("e").key(KEY_ENTER);
        prompt(TARGET_PROMPT, 'C').key(KEY_ENTER);
        outcome("Installation Successful.").key(KEY_ENTER);
        EXPECT_EQ(run(), 0);
        EXPECT_TRUE(fs::exists(c + "/KELD/ONE.DAT"));
    } else {
        outcome("Installation Cancelled.").key(KEY_ENTER);
        EXPECT_EQ(run(), 255);
        // The letters are compared before installFiles gets to work, so cancelling leaves the hard
        // disk untouched.
        EXPECT_FALSE(fs::exists(c + "/KELD"));
    }
}

// Two keys lead to each outcome: Enter and r choose Retry, c and Esc choose Cancel.
INSTANTIATE_TEST_SUITE_P(Answers, SameDrive,
                         testing::Values(SameDriveCase{"Retry", KEY_ENTER, true},
                                         SameDriveCase{"RetryHotkey", KEY_LETTER_R, true},
                                         SameDriveCase{"Cancel", KEY_LETTER_C, false},
                                         SameDriveCase{"Esc", KEY_ESC, false}),
                         [](const testing::TestParamInfo<SameDriveCase> &info) {
                             // GoogleTest puts this behind the test's name, as in
                             // AsksAgainOrCancels/Retry, so a single row can be picked out by a
                             // filter.
                             return std::string(info.param.name);
                         });

TEST_F(Program, TwoEmptyEntriesAreTheSameDrive) {
    m->script().key(KEY_UPPER_Y);
    // Backspace removes the preset letter, and Enter then accepts the empty field.
    prompt(SOURCE_PROMPT, 'D').key(KEY_BACKSPACE).key(KEY_ENTER);
    prompt(TARGET_PROMPT, 'C').key(KEY_BACKSPACE).key(KEY_ENTER);
    box("Source and Target drives can't be the same!!!", "Error - Try Again").key(KEY_ESC);
    outcome("Installation Cancelled.").key(KEY_ENTER);
    EXPECT_EQ(run(), 255);
}

// An empty letter differs from C, so the same-drive box does not come up. The installation starts,
// creates \KELD and then fails at the change to the source drive.
TEST_F(Program, EmptySourceFailsAfterKeldWasCreated) {
    m->script().key(KEY_UPPER_Y);
    prompt(SOURCE_PROMPT, 'D').key(KEY_BACKSPACE).key(KEY_ENTER);
    prompt(TARGET_PROMPT, 'C').key(KEY_ENTER);
    box("Fatal error changing to source drive!", "Error").key(KEY_ENTER);
    outcome("Installation Failed.").key(KEY_ENTER);
    EXPECT_EQ(run(), 255);
    // The directory is not taken away after the failure.
    EXPECT_TRUE(fs::is_directory(c + "/KELD"));
    expectClearedScreen();
}

// Reaches the copy: Y, E for the CD-ROM, C for the hard disk.
class ProgramCopy : public Program {
  public:
    // Accepts the terms, types E and confirms it, then confirms the preset C. It queues no checks,
    // so seen begins with the first box the test itself expects. It is public because the table
    // rows call it from outside the class.
    void toTheCopy() { m->script().key(KEY_UPPER_Y).keys("E").key(KEY_ENTER).key(KEY_ENTER); }
    // The visible part of the progress window beside a centred box.
    void expectProgressUnderBox() {
        // progressShown can't be used here: a centred box covers the window's title in columns 34
        // to 46 of row 11. The corner in column 11 and the start of the file line in columns 14 to
        // 20 stay visible to the left of it.
        m->script().check([this] {
            EXPECT_EQ(m->ch(11, 11), 0xC9) << m->dump();
            EXPECT_EQ(m->text(13, 14, 7), "Current") << m->dump();
        });
    }
};

TEST_F(ProgramCopy, FailedCopyLeavesTheProgressWindowUnderTheFinalBox) {
    // A full disk is reported as a plain failed copy, so no critical-error box comes before the
    // error box.
    ASSERT_TRUE(vpc::injectFault(FaultOp::Write, 1, FaultKind::DiskFull));
    toTheCopy();
    box("Error copying file!", "Error");
    expectProgressUnderBox();
    m->script().key(KEY_ENTER);
    outcome("Installation Failed.");
    // Looked at a second time, since closing the error box must bring back the window below it and
    // not the bare desktop.
    expectProgressUnderBox();
    m->script().key(KEY_ENTER);
    EXPECT_EQ(run(), 255);
    expectClearedScreen();
}

// A disk error inside a DOS call of the installation: the critical-error box
// on top of whatever is shown, then what its answer leads to.
struct CriticalCase {
    const char *name;
    // Runs before the script is queued. It either injects a fault or changes the files behind the
    // drive.
    std::function<void(ProgramCopy &)> arrange;
    const char *driveLine;
    const char *reasonLine;
    // The key that answers the critical-error box. Retry repeats the DOS call that failed, while
    // Abort lets it fail, and the installer then reports that in a box of its own.
    uint16_t answer;
    std::function<void(ProgramCopy &)> beforeAnswer; // the user's fix
    const char *errorBox;                            // null: no error box follows
    bool progress;                                   // the progress window is under it
    const char *outcome;
    // The exit status; 0 also makes the test compare a copied file with its source.
    int status;
};

void PrintTo(const CriticalCase &c, std::ostream *out) {
    *out << c.name;
}

class CriticalError : public ProgramCopy, public testing::WithParamInterface<CriticalCase> {};

TEST_P(CriticalError, AnswerDecides) {
    const CriticalCase &k = GetParam();
    if (k.arrange) k.arrange(*this);
    toTheCopy();
    box(k.driveLine, "Error")
        .check([&] {
            EXPECT_TRUE(onScreen(*m, k.reasonLine)) << m->dump();
            EXPECT_TRUE(onScreen(*m, "Retry"));
            EXPECT_TRUE(onScreen(*m, "Abort"));
            if (k.beforeAnswer) k.beforeAnswer(*this);
        })
        .key(k.answer);
    if (k.errorBox != nullptr) {
        box(k.errorBox, "Error");
        if (k.progress) expectProgressUnderBox();
        m->script().key(KEY_ENTER);
    }
    outcome(k.outcome).key(KEY_ENTER);
    EXPECT_EQ(run(), k.status);
    if (k.status == 0) {
        for (const auto &file : fs::directory_iterator(source)) {
            std::string name = file.path().filename();
            EXPECT_EQ(readFile(c + "/KELD/" + name), readFile(file.path())) << name;
        }
    }
    std::vector<std::string> expected = {k.driveLine};
    if (k.errorBox != nullptr) expected.push_back(k.errorBox);
    expected.push_back(k.outcome);
    EXPECT_EQ(seen, expected);
}

// The disc is taken out before the run and put back while the box is shown.
void takeOutDisc(ProgramCopy &t) {
    // The new name is a sibling of E:'s host directory, not an entry in it. That leaves the drive
    // empty, and an empty drive answers as not ready without a fault being injected.
    fs::rename(t.source, t.e + "-stash");
}
void putBackDisc(ProgramCopy &t) {
    fs::rename(t.e + "-stash", t.source);
}

// A machine that changes the host once, at the first DOS call after the
// nth read attempt of the copy.
class ChangeAfterReads : public harness::Machine {
  public:
    ChangeAfterReads(int reads, std::function<void()> change)
        : reads_(reads), change_(std::move(change)) {}
    uint64_t nowNs() override {
        if (change_ && vpc::faultOpCount(FaultOp::Read) >= reads_) {
            std::function<void()> change = std::move(change_);
            change_ = nullptr;
            change();
        }
        return Machine::nowNs();
    }

  private:
    int reads_;
    std::function<void()> change_;
};

// Another disc, with the same names and other bytes, takes the CD folder's
// place after the first piece of the first file (BIG.DAT, in three
// pieces) has been read; the first disc goes back while the box is shown.
void changeDiscMidCopy(ProgramCopy &t) {
    t.addSource("BIG.DAT", 600000);
    std::string other = t.e + "-other";
    fs::create_directories(other + "/KELDINST");
    uint32_t seed = 100;
    for (const auto &file : fs::directory_iterator(t.source))
        installer_test::writeFile(other + "/KELDINST/" + std::string(file.path().filename()),
                                  installer_test::bytesOf(fs::file_size(file.path()), seed++));
    t.m.reset();
    t.m = std::make_unique<ChangeAfterReads>(1, [&t, other] {
        fs::rename(t.e, t.e + "-first");
        fs::rename(other, t.e);
    });
}
void putBackFirstDisc(ProgramCopy &t) {
    fs::rename(t.e, t.e + "-other");
    fs::rename(t.e + "-first", t.e);
}

const char DRIVE_E[] = "Error on drive E:";
const char DRIVE_C[] = "Error on drive C:";
const char NOT_READY[] = "Drive not ready (no diskette or drive door is open)";

INSTANTIATE_TEST_SUITE_P(
    Table, CriticalError,
    testing::Values(
        CriticalCase{
            "ReadFaultAborted",
            [](ProgramCopy &) { vpc::injectFault(FaultOp::Read, 1, FaultKind::ReadError, 1, 'E'); },
            DRIVE_E, "Read fault", KEY_LETTER_A, nullptr, "Error copying file!", true,
            "Installation Failed.", 255},
        CriticalCase{
            "ReadFaultRetried",
            [](ProgramCopy &) { vpc::injectFault(FaultOp::Read, 1, FaultKind::ReadError, 1, 'E'); },
            DRIVE_E, "Read fault", KEY_LETTER_R, nullptr, nullptr, false,
            "Installation Successful.", 0},
        CriticalCase{"NoDiscAborted", takeOutDisc, DRIVE_E, NOT_READY, KEY_ESC, nullptr,
                     "Fatal error changing to source directory!", false, "Installation Failed.",
                     255},
        CriticalCase{"DiscInsertedAndRetried", takeOutDisc, DRIVE_E, NOT_READY, KEY_ENTER,
                     putBackDisc, nullptr, false, "Installation Successful.", 0},
        // The disc changed: the open file belongs to the first one. The box
        // has no text of its own for an invalid disk change (0Fh).
        CriticalCase{"DiscChangedMidCopyAborted", changeDiscMidCopy, DRIVE_E, "General fault",
                     KEY_LETTER_A, nullptr, "Error copying file!", true, "Installation Failed.",
                     255},
        CriticalCase{"DiscChangedMidCopyFirstPutBack", changeDiscMidCopy, DRIVE_E, "General fault",
                     KEY_LETTER_R, putBackFirstDisc, nullptr, false, "Installation Successful.", 0},
        CriticalCase{"WriteProtectedTarget",
                     [](ProgramCopy &) {
                         vpc::injectFault(FaultOp::MakeDir, 1, FaultKind::WriteProtect, 1, 'C');
                     },
                     DRIVE_C, "Attempted to write to write-protected disk", KEY_LETTER_A, nullptr,
                     "Unable to create target directory!", false, "Installation Failed.", 255},
        // A listing broken off by a disk error is no complete listing.
        CriticalCase{"ListingBrokenOff",
                     [](ProgramCopy &) {
                         vpc::injectFault(FaultOp::FindNext, 1, FaultKind::NoMedium, 1, 'E');
                     },
                     DRIVE_E, NOT_READY, KEY_LETTER_A, nullptr,
                     "Fatal error locating source files!", true, "Installation Failed.", 255}),
    [](const testing::TestParamInfo<CriticalCase> &info) { return std::string(info.param.name); });

// Ctrl-C pressed three times during the copy, whatever DOS's break state:
// the installer turns it off while it runs, so DOS echoes no ^C through
// the teletype at the cursor parked below the screen (each echo would
// scroll the whole screen up), and gives the user's state back at the end.
// The screen under the final box is the desktop as it was painted.
// clang-format off
const std::vector<std::string> finalScreen = {
    " Kelderan - Ashfall                             Replacement CD-ROM Install v1.0 ",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░╔════════════════════════════╗░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░║                            ║░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░║  Installation Successful.  ║░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░║                            ║░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░║             OK             ║░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░║                            ║░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░╚════════════════════════════╝░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░Replacement installer - free to copy, no support given░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    " Done.                                                                          ",
};
// One letter for each cell of finalScreen, translated by finalLegend below. The s cells are the
// box's shadow: one column to its right from the box's second row on, and a row beneath it that
// starts one column further right. In the button, r marks the O of OK as its highlighted letter.
const std::vector<std::string> finalScreenAttrs = {
    "tttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbsdddddddddddddddddddddddd",
    "dddddddddddddddddddddddddbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbsdddddddddddddddddddddddd",
    "dddddddddddddddddddddddddbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbsdddddddddddddddddddddddd",
    "dddddddddddddddddddddddddbbbbbbbbbbkkkkrkkkkkbbbbbbbbbbsdddddddddddddddddddddddd",
    "dddddddddddddddddddddddddbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbsdddddddddddddddddddddddd",
    "dddddddddddddddddddddddddbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbsdddddddddddddddddddddddd",
    "ddddddddddddddddddddddddddssssssssssssssssssssssssssssssdddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
};
// clang-format on
const std::map<char, uint8_t> finalLegend = {{'t', 0x1F}, {'d', 0x73}, {'b', 0x30},
                                             {'s', 0x07}, {'k', 0x47}, {'r', 0x4F}};

// The parameter is DOS's break state before the installer starts.
class CtrlCInTheCopy : public ProgramCopy, public testing::WithParamInterface<bool> {};

TEST_P(CtrlCInTheCopy, LeavesTheScreenAndTheBreakState) {
    harness::Options o;
    o.breakOn = GetParam();
    // Replaces the machine booted by SetUp. It has to happen before anything is queued, because
    // the script would go with the old machine.
    boot(o);
    // Scan code 2Eh, the C key, with character 3, which is what the BIOS returns for Ctrl-C.
    const uint16_t KEY_CTRL_C = 0x2E03;
    const uint32_t BEEP_TICKS = 2;
    // n counts the reads from E:, so the three keys arrive at the first, second and third read and
    // wait in the keyboard buffer until the final box asks for one.
    for (int n = 1; n <= 3; n++) // while the first file is read
        ASSERT_TRUE(vpc::injectKey(FaultOp::Read, n, KEY_CTRL_C, 'E'));
    toTheCopy();
    m->script()
        .check([this] {
            // Both pictures start at row 1, column 1 and cover all 25 rows, so a screen scrolled
            // by a single line would not match.
            EXPECT_TRUE(m->shows(1, 1, finalScreen));
            EXPECT_TRUE(m->showsAttrs(1, 1, finalScreenAttrs, finalLegend));
        })
        // The box reads the first Ctrl-C as a wrong key: its beep, whose
        // flush takes the others.
        .ticks(BEEP_TICKS)
        .key(KEY_ENTER);
    EXPECT_EQ(run(), 0);
    // One beep: the first Ctrl-C reached the box as a key.
    std::vector<uint32_t> tones = m->tones();
    // Three keys were pressed. Had the beep not flushed the buffer, each would have been taken as
    // a wrong key and the count would be 3.
    EXPECT_EQ(std::count(tones.begin(), tones.end(), uint32_t(beepFreq)), 1);
    EXPECT_EQ(readFile(c + "/KELD/ONE.DAT"), readFile(source + "/ONE.DAT"));
    // The state after the program must be the one it was booted with, so an installer that simply
    // left it off would fail the On case.
    EXPECT_EQ(m->run([] { return dosGetBreak(); }), GetParam() ? 1 : 0);
}

// testing::Bool runs the test with false and with true.
INSTANTIATE_TEST_SUITE_P(BreakState, CtrlCInTheCopy, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "On" : "Off");
                         });

// With the break state on, the installer runs with it off and gives it
// back on every way out: refused terms, a cancelled prompt, Abort in the
// critical-error box and the failure it leads to, a whole installation.
struct WayOut {
    const char *name;
    std::function<void(ProgramCopy &)> script; // from the terms screen on
    // 255 for the three ways that install nothing or not everything, 0 for the complete
    // installation.
    int status;
};

void PrintTo(const WayOut &w, std::ostream *out) {
    *out << w.name;
}

class BreakStateGivenBack : public ProgramCopy, public testing::WithParamInterface<WayOut> {};

TEST_P(BreakStateGivenBack, OnEveryWayOut) {
    harness::Options o;
    o.breakOn = true;
    boot(o);
    // Filled by the check below and read after run, so it has to outlive the script.
    std::vector<uint8_t> during;
    // Queued ahead of the row's own steps, so it is taken at the terms screen. It asks DOS
    // directly because it runs while the installer is active.
    m->script().check([&] { during.push_back(dosGetBreak()); });
    GetParam().script(*this);
    EXPECT_EQ(run(), GetParam().status);
    // One entry with the value 0 shows that the check was reached and that the break state was
    // already off at the first screen.
    EXPECT_EQ(during, std::vector<uint8_t>{0});
    EXPECT_EQ(m->run([] { return dosGetBreak(); }), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BreakStateGivenBack,
    testing::Values(WayOut{"TermsRefused", [](ProgramCopy &t) { t.m->script().key(KEY_ESC); }, 255},
                    WayOut{"Cancelled",
                           [](ProgramCopy &t) {
                               // Y accepts the terms, Esc cancels the first prompt and Enter
                               // closes the outcome box.
                               t.m->script().key(KEY_UPPER_Y).key(KEY_ESC).key(KEY_ENTER);
                           },
                           255},
                    WayOut{"CriticalErrorAborted",
                           [](ProgramCopy &t) {
                               // The row's function is called after boot, so the fault is set for
                               // the machine that runs the program.
                               vpc::injectFault(FaultOp::Read, 1, FaultKind::ReadError, 1, 'E');
                               t.toTheCopy();
                               // The letter a aborts the failed read, the first Enter closes the
                               // box about the copy, and the second closes the one about the
                               // failed installation.
                               t.m->script().key(KEY_LETTER_A).key(KEY_ENTER).key(KEY_ENTER);
                           },
                           255},
                    WayOut{"Installed",
                           [](ProgramCopy &t) {
                               t.toTheCopy();
                               // Closes the final box, which is the one key still missing once
                               // toTheCopy has answered the prompts.
                               t.m->script().key(KEY_ENTER);
                           },
                           0}),
    [](const testing::TestParamInfo<WayOut> &info) { return std::string(info.param.name); });

} // namespace
