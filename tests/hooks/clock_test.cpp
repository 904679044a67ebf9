// The on-screen clock: composition of the time from the BIOS tick count,
// painting on every tick, recomposition every 501st tick, chaining to the
// previous 1Ch handler, and its exit-time registration.
#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "hooks/clock.h"
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "platform/host/vpc_service.h"
#include "screen/screen.h"
#include "tests/support/adapter_names.h"
#include "tests/support/harness.h"

namespace {

const uint8_t INT_TIMER_TICK = 0x1C;

// Takes the even bytes of the cell buffer, which hold the characters; the odd bytes are not
// checked here.
std::string cellText() {
    std::string s;
    for (int i = 0; i < CLOCK_CELLS; i++)
        s += char(clockState.clockCells[i * 2]);
    return s;
}

// Stores the low word first, then the high word: 0x0A0000 becomes 0x0000 and 0x000A. No tick is
// delivered, so a running clock does not react to the jump by itself.
void setTickCount(uint32_t ticks) {
    pokeWord(BIOS_DATA_SEG, BDA_TICK_COUNT, uint16_t(ticks));
    pokeWord(BIOS_DATA_SEG, BDA_TICK_COUNT + 2, uint16_t(ticks >> 16));
}

// Lets n ticks pass and delivers them (any platform call is a delivery point).
void passTicks(harness::Machine &m, uint32_t n) {
    m.advanceTicks(n);
    vpc::deliveryPoint();
}

void noExit(void) {}

// The same function may fill several entries. A failed ASSERT_EQ leaves only this helper, and the
// calling test goes on.
void fillExitList(int16_t entries) {
    for (int16_t i = 0; i < entries; i++)
        ASSERT_EQ(registerAtExit(noExit), 0);
}

struct ComposeCase {
    uint16_t hours;   // high word of the tick count: 65536 ticks an hour
    uint8_t fraction; // byte at 0040h:006Dh: 1/256 of such an hour
    const char *shown;
};

void PrintTo(const ComposeCase &c, std::ostream *os) {
    *os << "hour " << c.hours << ", fraction " << int(c.fraction) << "/256";
}

class ClockCompose : public testing::TestWithParam<ComposeCase> {};

TEST_P(ClockCompose, ShowsTheTimeOfTheTickCount) {
    harness::Machine m;
    const ComposeCase &c = GetParam();
    // The lowest byte, 0x55, must not affect the result: the minutes come from the fraction byte
    // alone.
    setTickCount(uint32_t(c.hours) << 16 | uint32_t(c.fraction) << 8 | 0x55);
    clockCompose();
    EXPECT_EQ(cellText(), c.shown);
}

// Minutes are fraction * 60 >> 8, rounded down: 0x44 is 68, 68 * 60 is 4080, and 4080 >> 8 is 15.
// Hour 24 must stay at the last minute of the day instead of turning into a thirteenth hour or a
// new midnight.
INSTANTIATE_TEST_SUITE_P(Hours, ClockCompose,
                         testing::Values(ComposeCase{0, 0x00, "12:00am"},  // midnight
                                         ComposeCase{9, 0x13, " 9:04am"},  // 19 * 60 >> 8
                                         ComposeCase{1, 0xFF, " 1:59am"},  // last minute
                                         ComposeCase{10, 0x80, "10:30am"}, //
                                         ComposeCase{11, 0x44, "11:15am"}, //
                                         ComposeCase{12, 0x00, "12:00pm"}, // noon
                                         ComposeCase{13, 0x00, " 1:00pm"}, //
                                         ComposeCase{23, 0xFF, "11:59pm"}, //
                                         ComposeCase{24, 0x00,
                                                     "11:59pm"})); // the last 176 ticks of the day

// The same cells are filled twice without a reset between, so a suffix written only for the
// afternoon would leave "pm" behind.
TEST(ClockCompose, RecomposingTurnsPmBackToAm) {
    harness::Machine m;
    setTickCount(15u << 16);
    clockCompose();
    ASSERT_EQ(cellText(), " 3:00pm");
    setTickCount(10u << 16);
    clockCompose();
    EXPECT_EQ(cellText(), "10:00am");
}

class ClockTest : public testing::Test {
  protected:
    // High word 10, fraction 0. The minute first changes at fraction 5 (5 * 60 >> 8 is 1), which
    // is 1280 ticks on, so the short waits in these tests don't reach 10:01.
    harness::Machine m{{.startTicks = 0x0A0000}}; // 10:00am
};

TEST_F(ClockTest, NothingIsDrawnUntilTheFirstTickWhichShowsTheTime) {
    ASSERT_EQ(clockStart(2, 74, 0x3F), 0);
    EXPECT_EQ(m.text(2, 74, 7), std::string(7, ' '));
    passTicks(m, 1);
    EXPECT_EQ(m.text(2, 74, 7), "10:00am");
    for (int c = 74; c <= 80; c++)
        EXPECT_EQ(m.attr(2, c), 0x3F) << "column " << c;
    // The cell to the left of the clock keeps its attribute, so the painting does not start too
    // early.
    EXPECT_EQ(m.attr(2, 73), 0x07);
    EXPECT_EQ(clockState.clockCountdown, CLOCK_RELOAD);
}

TEST_F(ClockTest, RepaintsEveryTickWithoutTheSharedWritePosition) {
    ASSERT_EQ(clockStart(2, 74, 0x3F), 0);
    passTicks(m, 1);
    // Seven cells of character and attribute, laid over the clock so that only a repaint can bring
    // it back.
    static const uint8_t cover[14] = {'x',  0x1F, 'x',  0x1F, 'x',  0x1F, 'x',
                                      0x1F, 'x',  0x1F, 'x',  0x1F, 'x',  0x1F};
    // Screen rows and columns count from 1, so row 2, column 74 is cell 1 * 80 + 73 = 153, at byte
    // 306.
    pokeBlock(screen.videoSeg, (1 * 80 + 73) * 2, cover, sizeof cover);
    // Marker values for state that other drawing code uses. A tick can interrupt such drawing, so
    // the handler must leave both as they were.
    screen.cellOffset = 1234;
    screen.textAttr = 0x5A;
    passTicks(m, 1);
    EXPECT_EQ(m.text(2, 74, 7), "10:00am");
    EXPECT_EQ(m.attr(2, 74), 0x3F);
    EXPECT_EQ(screen.cellOffset, 1234);
    EXPECT_EQ(screen.textAttr, 0x5A);
}

TEST_F(ClockTest, RecomposesOnlyEvery501stTick) {
    ASSERT_EQ(clockStart(2, 74, 0x3F), 0);
    passTicks(m, 1);
    ASSERT_EQ(m.text(2, 74, 7), "10:00am");
    setTickCount(3u << 16); // the count jumps; the clock follows late
    // The first tick set the countdown to CLOCK_RELOAD, and these 500 bring it to 0 with the old
    // text still shown. The next tick finds 0, recomposes and reloads. The 501 ticks added to the
    // count make fraction 1, still minute 0, hence 3:00 exactly.
    passTicks(m, 500);
    EXPECT_EQ(m.text(2, 74, 7), "10:00am");
    EXPECT_EQ(clockState.clockCountdown, 0);
    passTicks(m, 1);
    EXPECT_EQ(m.text(2, 74, 7), " 3:00am");
    EXPECT_EQ(clockState.clockCountdown, CLOCK_RELOAD);
}

TEST_F(ClockTest, SecondStartKeepsPositionAndAttribute) {
    ASSERT_EQ(clockStart(2, 74, 0x3F), 0);
    // A refused start must not touch the running clock: the tick below still paints at the first
    // position, with the first attribute.
    EXPECT_EQ(clockStart(5, 10, 0x1E), -1);
    passTicks(m, 1);
    EXPECT_EQ(m.text(2, 74, 7), "10:00am");
    EXPECT_EQ(m.attr(2, 74), 0x3F);
    EXPECT_EQ(m.text(5, 10, 7), std::string(7, ' '));
}

struct AdapterCase {
    vpc::Adapter adapter;
    uint16_t rows;
    int row; // where the clock goes
};

void PrintTo(const AdapterCase &c, std::ostream *os) {
    vpc::PrintTo(c.adapter, os);
    *os << ", " << c.rows << " rows";
}

class ClockAdapters : public testing::TestWithParam<AdapterCase> {};

// Colour and monochrome video memory, the cell-by-cell writes of a snowing
// adapter, and the last row of a tall screen.
TEST_P(ClockAdapters, PaintsTheCellsOnTheScreenInUse) {
    const AdapterCase &c = GetParam();
    // Hour 13 with fraction 0x80 is half past one: 128 * 60 >> 8 is 30.
    harness::Machine m({.adapter = c.adapter, .rows = c.rows, .startTicks = 0x0D8000});
    // Comes before the start so that the screen state describes this case's adapter when the tick
    // paints.
    detectVideo();
    ASSERT_EQ(clockStart(int16_t(c.row), 74, 0x3F), 0);
    // The counters are compared across the one tick, so accesses made earlier during set-up don't
    // count.
    vpc::VideoPacing before = vpc::videoPacing();
    passTicks(m, 1);
    vpc::VideoPacing after = vpc::videoPacing();
    EXPECT_EQ(m.text(c.row, 74, 7), " 1:30pm");
    EXPECT_EQ(m.attr(c.row, 80), 0x3F);
    EXPECT_TRUE(vpc::interruptsEnabled());
    if (screen.snowCheck) {
        // Character and attribute go out together as one word, so there is one access for each
        // cell; writing them as bytes would double the count.
        EXPECT_EQ(after.accesses - before.accesses, uint32_t(CLOCK_CELLS)) << "a word at a time";
        EXPECT_EQ(after.unpaced - before.unpaced, 0u) << "each word at the start of a retrace";
    } else {
        EXPECT_EQ(after.statusReads - before.statusReads, 0u) << "no adapter to wait for";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ClockAdapters,
                         testing::Values(AdapterCase{vpc::Adapter::VgaColor, 25, 2},
                                         AdapterCase{vpc::Adapter::Cga, 25, 2},
                                         AdapterCase{vpc::Adapter::Mda, 25, 2},
                                         AdapterCase{vpc::Adapter::VgaColor, 50, 50}));

// The handler that was in 1Ch before the clock: counts its calls and sees
// the registers and the interrupt flag as the clock hands them on.
int chained = 0;
// Stays true only if each call finds interrupts off; one call with them on clears it for good. It
// must be set to true again before a test uses it.
bool chainedWithInterruptsOff = true;
Regs chainedRegs;
void previousTick(Regs *r) {
    chained++;
    chainedWithInterruptsOff = chainedWithInterruptsOff && !vpc::interruptsEnabled();
    chainedRegs = *r;
}
void laterTick(Regs *) {}

TEST_F(ClockTest, ChainsEveryTickToThePreviousHandler) {
    chained = 0;
    chainedWithInterruptsOff = true;
    // Has to be in place before clockStart, which saves the current vector as the one to chain to.
    dosSetVector(INT_TIMER_TICK, previousTick);
    ASSERT_EQ(clockStart(2, 74, 0x3F), 0);
    EXPECT_EQ(dosGetVector(INT_TIMER_TICK), clockTick);
    EXPECT_EQ(clockState.oldTimerVector, previousTick);
    passTicks(m, 3);
    EXPECT_EQ(chained, 3);
    EXPECT_TRUE(chainedWithInterruptsOff);

    Regs r;
    // Different values in the registers make a lost or swapped one visible, both to the chained
    // handler and to the interrupted code.
    r.x = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x0202};
    Regs before = r;
    vpc::raiseInterrupt(INT_TIMER_TICK, &r);
    enableInterrupts(); // what the return from the interrupt does
    EXPECT_EQ(memcmp(&chainedRegs, &before, sizeof before), 0);
    EXPECT_EQ(memcmp(&r, &before, sizeof before), 0);

    ASSERT_EQ(clockStop(), 0);
    EXPECT_EQ(dosGetVector(INT_TIMER_TICK), previousTick);
    passTicks(m, 1);
    // Three ticks, one interrupt raised directly, and one tick after the stop that reaches the
    // handler without the clock.
    EXPECT_EQ(chained, 5);
}

TEST_F(ClockTest, StopIsRefusedWhileSomeoneHookedTheTickLater) {
    ASSERT_EQ(clockStop(), -1); // not running
    ASSERT_EQ(clockStart(2, 74, 0x3F), 0);
    // Restoring the saved vector now would cut this later handler out of the chain, so the stop
    // has to fail and leave the clock running.
    dosSetVector(INT_TIMER_TICK, laterTick);
    EXPECT_EQ(clockStop(), -1);
    EXPECT_EQ(dosGetVector(INT_TIMER_TICK), laterTick);
    EXPECT_EQ(clockState.clockOn, 1);
    dosSetVector(INT_TIMER_TICK, clockTick); // the later hook went away
    EXPECT_EQ(clockStop(), 0);
    // No handler was installed before the start, so the restored vector is null.
    EXPECT_EQ(dosGetVector(INT_TIMER_TICK), nullptr);
    EXPECT_EQ(clockState.clockOn, 0);
    EXPECT_EQ(clockStop(), -1);
}

TEST_F(ClockTest, FullExitListStopsTheClockAgain) {
    dosSetVector(INT_TIMER_TICK, previousTick);
    fillExitList(EXIT_LIST_SIZE);
    // With no room for its exit entry the clock could not be unhooked at exit, so the failed start
    // has to put the vector back itself.
    EXPECT_EQ(clockStart(2, 74, 0x3F), -1);
    EXPECT_EQ(dosGetVector(INT_TIMER_TICK), previousTick);
    EXPECT_EQ(clockState.clockOn, 0);
    EXPECT_EQ(clockState.clockRegistered, 0);
}

TEST_F(ClockTest, RegistersOnTheExitListOnlyOnce) {
    // Leaves exactly one free entry. The registration outlasts clockStop, so the second start
    // succeeds on a full list.
    fillExitList(EXIT_LIST_SIZE - 1);
    ASSERT_EQ(clockStart(2, 74, 0x3F), 0); // takes the last entry
    ASSERT_EQ(clockStop(), 0);
    EXPECT_EQ(clockStart(2, 74, 0x3F), 0); // needs no second entry
    EXPECT_EQ(clockState.clockOn, 1);
}

// Returns with the clock still running, leaving the exit list to restore the vector.
int16_t programWithClock() {
    clockStart(2, 74, 0x3F);
    return 0;
}

TEST_F(ClockTest, ExitUnhooksTheTick) {
    dosSetVector(INT_TIMER_TICK, previousTick);
    EXPECT_EQ(m.runProgram(programWithClock), 0);
    EXPECT_EQ(dosGetVector(INT_TIMER_TICK), previousTick);
    EXPECT_EQ(clockState.clockOn, 0);
}

} // namespace
