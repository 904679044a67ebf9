// The break and critical-error hooks: the swallowed break keys, the
// Retry/Abort box of a critical error and its answer, installing and
// removing the three vectors, and the exit-time registration.
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "dialog/msgbox.h"
#include "hooks/clock.h"
#include "hooks/hooks.h"
#include "input/keyboard.h"
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "platform/host/vpc_service.h"
#include "screen/screen.h"
#include "tests/support/harness.h"

namespace {

// 1Bh and 1Ch are raised by the BIOS, 23h and 24h by DOS. The hooks take 1Bh, 23h and 24h; 1Ch
// belongs to the clock and matters here only for the order of removal at exit.
const uint8_t INT_BREAK = 0x1B;
const uint8_t INT_TIMER_TICK = 0x1C;
const uint8_t INT_CTRL_C = 0x23;
const uint8_t INT_CRITICAL = 0x24;

const ColorScheme boxScheme = {0x30, 0x3F, 0x47, 0x4F};
// Has to be a separate object from boxScheme, because the tests tell which scheme an install kept
// by its address.
const ColorScheme otherScheme = {0x1F, 0x1E, 0x70, 0x74};

void noExit(void) {}
// Uses up exit-list entries so that a test can choose how many are left for installHooks. A failed
// ASSERT returns from this helper only, and the calling test goes on.
void fillExitList(int16_t entries) {
    for (int16_t i = 0; i < entries; i++)
        ASSERT_EQ(registerAtExit(noExit), 0);
}

// Three separate functions, so that a vector restored to the wrong slot shows up when the
// addresses are compared.
void earlierBreak(Regs *) {}
void earlierCtrlC(Regs *) {}
void earlierCritical(Regs *r) {
    r->h.al = 3;
}

bool breakFlagSet() {
    return peekByte(BIOS_DATA_SEG, BDA_BREAK_FLAG) & 0x80;
}

// ---- Ctrl-Break and Ctrl-C ----

struct BreakCase {
    bool hooked;
    bool flagAfterBreak; // bit 7 of 0040h:0071h once the break was handled
    int ctrlCStatus;     // exit status of a program that meets a Ctrl-C
};

void PrintTo(const BreakCase &c, std::ostream *os) {
    *os << (c.hooked ? "hooked" : "not hooked");
}

class BreakKeys : public testing::TestWithParam<BreakCase> {};

// Carries the case into programMeetingCtrlC, which takes no parameters, so it has to be set before
// runProgram.
bool hookedRun = false;

// The status 7 can only come back if the interrupt handler returned here. When DOS ends the
// program at the Ctrl-C, the return is never reached and the status is 255.
int16_t programMeetingCtrlC() {
    if (hookedRun) installHooks(&boxScheme);
    Regs r{};
    vpc::raiseInterrupt(INT_CTRL_C, &r); // what DOS does for a waiting Ctrl-C
    return 7;                            // still running
}

TEST_P(BreakKeys, CtrlBreakAndCtrlCDoNotStopTheProgram) {
    const BreakCase &c = GetParam();
    {
        harness::Machine m;
        if (c.hooked) {
            ASSERT_EQ(installHooks(&boxScheme), 0);
        }
        // 15h has bit 7 clear, so a set flag later on can only come from the break. The low seven
        // bits are compared with 15h at the end, which catches a handler that clears the whole
        // byte.
        pokeByte(BIOS_DATA_SEG, BDA_BREAK_FLAG, 0x15); // other bits stay
        bool flagAfter = false;
        m.script().ctrlBreak();
        KeyCode first = m.run([] { return getKey(); });
        // The flag is read from a script step of the second run, after the first getKey has
        // returned the break word and before Enter ends the second wait.
        m.script().check([&] { flagAfter = breakFlagSet(); }).key(KEY_ENTER);
        KeyCode second = m.run([] { return getKey(); });
        EXPECT_EQ(first, KEY_BREAK_WORD);
        EXPECT_EQ(second, KEY_ENTER);
        EXPECT_EQ(flagAfter, c.flagAfterBreak);
        EXPECT_EQ(peekByte(BIOS_DATA_SEG, BDA_BREAK_FLAG) & 0x7F, 0x15);
    }
    {
        harness::Machine m;
        hookedRun = c.hooked;
        EXPECT_EQ(m.runProgram(programMeetingCtrlC), c.ctrlCStatus);
    }
}

INSTANTIATE_TEST_SUITE_P(Hooks, BreakKeys,
                         testing::Values(BreakCase{true, false, 7},
                                         // without the hooks: the flag stays, DOS ends the program
                                         BreakCase{false, true, 255}));

// ---- The critical-error box ----

class CriticalError : public testing::Test {
  protected:
    harness::Machine m;
    void SetUp() override { ASSERT_EQ(installHooks(&boxScheme), 0); }

    // Raises 24h as DOS does, answering the box with keys; returns AX.
    uint16_t raise(uint8_t ah, uint8_t al, uint16_t di) {
        // The keys that answer the box must be in the script before this is called; none are added
        // here.
        Regs r{};
        // Each register gets its own pattern, so that one lost or swapped by the handler is
        // noticed. AH and AL are set after this assignment, which would otherwise overwrite them.
        r.x = {0, 0x1111, 0x2222, 0x3333, 0x4444, di, 0x5555, 0x0202};
        r.h.ah = ah;
        r.h.al = al;
        Regs before = r;
        m.run([&] { vpc::raiseInterrupt(INT_CRITICAL, &r); });
        EXPECT_EQ(r.x.bx, before.x.bx);
        EXPECT_EQ(r.x.cx, before.x.cx);
        EXPECT_EQ(r.x.dx, before.x.dx);
        EXPECT_EQ(r.x.si, before.x.si);
        EXPECT_EQ(r.x.di, before.x.di);
        EXPECT_EQ(r.x.bp, before.x.bp);
        return r.x.ax;
    }
};

// Bit 7 of AH separates a device error (set) from a disk error (clear). For a disk error AL is the
// drive, 0 for A:, and the low byte of DI is the error code. So AH 1Ah, AL 0, DI 0 reads as drive
// A: and code 0, write-protected.
struct MessageCase {
    uint8_t ah;
    uint8_t al;
    uint16_t di;
    const char *first;
    const char *second;
};

// The registers DOS hands the handler.
void PrintTo(const MessageCase &c, std::ostream *os) {
    char regs[40];
    snprintf(regs, sizeof regs, "AH %02Xh AL %02Xh DI %04Xh", c.ah, c.al, c.di);
    *os << regs;
}

class CriticalMessages : public CriticalError, public testing::WithParamInterface<MessageCase> {};

TEST_P(CriticalMessages, BoxShowsTheFailingDriveOrDeviceAndTheErrorText) {
    const MessageCase &c = GetParam();
    std::string expected = std::string(c.first) + "\n" + c.second;
    // Proves that the box came up. Without it, a handler that returned without showing one would
    // skip the expectations in the check and pass.
    bool shown = false;
    m.script().check([&] {
        shown = true;
        EXPECT_EQ(std::string(hooks.criticalMessage), expected);
        // Two centred lines in the middle of the screen.
        std::string screenText = m.dump();
        EXPECT_NE(screenText.find(c.first), std::string::npos) << screenText;
        EXPECT_NE(screenText.find(c.second), std::string::npos) << screenText;
    });
    // Queued after the check, so the box is still open while its text is examined.
    m.script().key(KEY_ESC);
    raise(c.ah, c.al, c.di);
    EXPECT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CriticalMessages,
    testing::Values(MessageCase{0x00, 2, 0x0002, "Error on drive C:",
                                "Drive not ready (no diskette or drive door is open)"},
                    MessageCase{
                        0x1A, 0, 0x0000, "Error on drive A:",
                        "Attempted to write to write-protected disk"}, // other AH bits ignored
                    MessageCase{0x00, 3, 0xFF01, "Error on drive D:",
                                "Unknown unit (invalid drive number)"}, // DI high byte ignored
                    MessageCase{0x80, 5, 0x0009, "Device error", "Printer out of paper"},
                    MessageCase{0x80, 0, 0x000B, "Device error", "Read fault"},
                    // The first code past the thirteen, 0Fh and the last: a general fault.
                    MessageCase{0x00, 0, 0x000D, "Error on drive A:", "General fault"},
                    MessageCase{0x00, 0, 0x000F, "Error on drive A:", "General fault"},
                    MessageCase{0x00, 1, 0x00FF, "Error on drive B:", "General fault"}));

TEST_F(CriticalError, DriveNotReadyBoxIsEightRowsBy57Columns) {
    std::vector<uint8_t> before = m.snapshot();
    m.script().check([&] {
        // top = (25 - 8) / 2 + 1, left = (80 - 57) / 2 + 1
        EXPECT_EQ(m.attr(9, 12), 0x30);
        // The bottom right corner: row 9 + 8 - 1 = 16, column 12 + 57 - 1 = 68.
        EXPECT_EQ(m.attr(16, 68), 0x30);
        EXPECT_EQ(m.attr(8, 12), 0x07);
        EXPECT_EQ(m.attr(9, 11), 0x07);
        EXPECT_EQ(m.attr(9, 69), 0x07);  // right of the frame, above the shadow
        EXPECT_EQ(m.attr(17, 12), 0x07); // below the frame, left of the shadow
        EXPECT_NE(m.row(9).find("Error"), std::string::npos);
        // 17 characters centred in 57 columns start at 12 + (57 - 17) / 2 = 32. The 51 characters
        // of the next line start at 12 + 3 = 15, and so set the width of the box.
        EXPECT_EQ(m.text(11, 32, 17), "Error on drive C:");
        EXPECT_EQ(m.text(12, 15, 51), "Drive not ready (no diskette or drive door is open)");
        EXPECT_NE(m.row(14).find("Retry"), std::string::npos);
        EXPECT_NE(m.row(14).find("Abort"), std::string::npos);
    });
    m.script().key(KEY_ESC);
    raise(0x00, 2, 0x0002);
    EXPECT_EQ(m.snapshot(), before); // the box put back what it covered
}

struct AnswerCase {
    const char *name;
    std::vector<uint16_t> keys;
    uint16_t ax;
};

void PrintTo(const AnswerCase &c, std::ostream *os) {
    *os << c.name;
}

class CriticalAnswers : public CriticalError, public testing::WithParamInterface<AnswerCase> {};

TEST_P(CriticalAnswers, RetryAnswersOneEverythingElseThree) {
    for (uint16_t k : GetParam().keys)
        m.script().key(k);
    // All of AX is compared, not just the answer in AL: 1 tells DOS to retry, 3 to fail the call.
    EXPECT_EQ(raise(0x00, 2, 0x0002), GetParam().ax); // AH 0 on return
}

// EnterOnRetry shows that Retry is selected when the box opens, and RightEnter that one step right
// reaches Abort.
INSTANTIATE_TEST_SUITE_P(Keys, CriticalAnswers,
                         testing::Values(AnswerCase{"RetryHotkey", {0x1372}, 1},
                                         AnswerCase{"EnterOnRetry", {KEY_ENTER}, 1},
                                         AnswerCase{"AbortHotkey", {0x1E61}, 3},
                                         AnswerCase{"Esc", {KEY_ESC}, 3},
                                         AnswerCase{"RightEnter", {KEY_RIGHT, KEY_ENTER}, 3}),
                         [](const testing::TestParamInfo<AnswerCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(CriticalError, BoxUsesNoHeap) {
    uint32_t inUse = vpc::heapInUse();
    uint32_t blocks = vpc::heapBlocks();
    // Measured while the box is open: memory taken for it and freed on closing would not show
    // afterwards. Comparing blocks as well as bytes also catches an allocation balanced by a
    // release.
    m.script().check([&] {
        EXPECT_EQ(vpc::heapInUse(), inUse);
        EXPECT_EQ(vpc::heapBlocks(), blocks);
    });
    m.script().key(KEY_ESC);
    raise(0x00, 2, 0x0002);
}

TEST_F(CriticalError, DriveLetterStaysUntilTheNextDiskError) {
    m.script().key(KEY_ESC);
    // AL 4 is drive E:. The device error that follows passes AL 0, so a handler that wrote the
    // letter for it too would leave A: in the text.
    raise(0x00, 4, 0x0002);
    m.script().key(KEY_ESC);
    raise(0x80, 0, 0x0002);
    EXPECT_STREQ(hooks.driveErrorText, "Error on drive E:");
}

// ---- Installing and removing ----

class HooksTest : public testing::Test {
  protected:
    harness::Machine m;
    // Puts known handlers in the three vectors before any install, so that expectEarlierVectors
    // can tell whether they came back. The hooks themselves are left to each test.
    void SetUp() override {
        dosSetVector(INT_BREAK, earlierBreak);
        dosSetVector(INT_CTRL_C, earlierCtrlC);
        dosSetVector(INT_CRITICAL, earlierCritical);
    }
    void expectEarlierVectors() {
        EXPECT_EQ(dosGetVector(INT_BREAK), earlierBreak);
        EXPECT_EQ(dosGetVector(INT_CTRL_C), earlierCtrlC);
        EXPECT_EQ(dosGetVector(INT_CRITICAL), earlierCritical);
    }
};

TEST_F(HooksTest, InstallTakesTheThreeVectorsAndRemoveGivesThemBack) {
    EXPECT_EQ(removeHooks(), -1);
    ASSERT_EQ(installHooks(&boxScheme), 0);
    EXPECT_EQ(dosGetVector(INT_BREAK), breakHandler);
    EXPECT_EQ(dosGetVector(INT_CTRL_C), ctrlCHandler);
    EXPECT_EQ(dosGetVector(INT_CRITICAL), criticalErrorHandler);
    // A second install is refused and changes nothing: the first scheme and the vectors stay.
    EXPECT_EQ(installHooks(&otherScheme), -1);
    EXPECT_EQ(hooks.errorScheme, &boxScheme);
    EXPECT_EQ(dosGetVector(INT_CRITICAL), criticalErrorHandler);

    // Any handler other than criticalErrorHandler and earlierCritical would do here. Removal puts
    // back the vector saved at install without regard to what it holds now, so the later hook is
    // lost.
    dosSetVector(INT_CRITICAL, earlierBreak); // hooked later by someone else
    EXPECT_EQ(removeHooks(), 0);
    expectEarlierVectors();
    EXPECT_EQ(removeHooks(), -1);
}

// With no entry left, the registration fails after the point where vectors could have been taken.
// The install must then report -1 with the earlier vectors in place and both flags at 0, or the
// hooks would outlive the program.
TEST_F(HooksTest, FullExitListUndoesTheInstall) {
    fillExitList(EXIT_LIST_SIZE);
    EXPECT_EQ(installHooks(&boxScheme), -1);
    expectEarlierVectors();
    EXPECT_EQ(hooks.hooksInstalled, 0);
    EXPECT_EQ(hooks.hooksRegistered, 0);
}

TEST_F(HooksTest, RegistersOnTheExitListOnlyOnce) {
    // Leaves exactly one free entry. The registration outlasts removeHooks, so the second install
    // succeeds on a full list; registering again would make it fail.
    fillExitList(EXIT_LIST_SIZE - 1);
    ASSERT_EQ(installHooks(&boxScheme), 0); // takes the last entry
    ASSERT_EQ(removeHooks(), 0);
    EXPECT_EQ(installHooks(&otherScheme), 0); // needs no second entry
    EXPECT_EQ(hooks.errorScheme, &otherScheme);
}

// At exit the clock, registered after the hooks, is unhooked first: an
// exit function registered between the two sees the clock already gone and
// the hooks still in.
InterruptHandler tickSeenAtExit;
InterruptHandler breakSeenAtExit;
// Notes the vectors as they stand at its turn in the exit list, for the test to compare once the
// program has ended.
void probeAtExit(void) {
    tickSeenAtExit = dosGetVector(INT_TIMER_TICK);
    breakSeenAtExit = dosGetVector(INT_BREAK);
}
// The order of these three calls is what the test relies on. The exit list runs backwards: the
// clock is stopped, then the probe looks, then the hooks are removed.
int16_t programWithHooksAndClock() {
    installHooks(&boxScheme);
    registerAtExit(probeAtExit);
    clockStart(2, 74, 0x3F);
    return 0;
}

TEST_F(HooksTest, ExitStopsTheClockBeforeRemovingTheHooks) {
    // Both start at values the test does not expect, so a probe that never ran fails both
    // comparisons.
    tickSeenAtExit = clockTick;
    breakSeenAtExit = nullptr;
    EXPECT_EQ(m.runProgram(programWithHooksAndClock), 0);
    EXPECT_EQ(tickSeenAtExit, nullptr);
    EXPECT_EQ(breakSeenAtExit, breakHandler);
    expectEarlierVectors();
    // SetUp puts nothing in the tick vector, so after the exit it is null again.
    EXPECT_EQ(dosGetVector(INT_TIMER_TICK), nullptr);
}

} // namespace
