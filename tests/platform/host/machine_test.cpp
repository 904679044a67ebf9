// The virtual PC core: what the BIOS services, ports, vectors and the timer
// do, as the program sees them through the platform interface.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/bios.h"
#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "platform/host/vpc_service.h"
#include "tests/support/adapter_names.h"
#include "tests/support/harness.h"

namespace {

// Registers not passed go in as zero, and what comes back is the register file as the service left
// it. A test can therefore plant a marker value in a register and tell afterwards whether the
// service wrote to it.
Regs call(uint8_t intNo, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r{};
    r.x.ax = ax;
    r.x.bx = bx;
    r.x.cx = cx;
    r.x.dx = dx;
    biosInterrupt(intNo, &r);
    return r;
}

// One machine and the answers it must give. egaMono is used twice: as the expected BH of 12h, and
// as the BH passed on to 11h/30h.
struct AdapterCase {
    vpc::Adapter adapter;
    uint16_t rows;
    uint16_t equipmentBits; // AX & 30h of 11h
    bool egaBios;           // 12h/BL=10h changes BL
    uint8_t egaMono;        // BH after 12h
    uint16_t seg;           // where the shown text lives
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by adapter and
// row count instead of as raw bytes.
void PrintTo(const AdapterCase &c, std::ostream *os) {
    vpc::PrintTo(c.adapter, os);
    *os << ", " << c.rows << " rows";
}

class AdapterTest : public testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterTest, AnswersDetectionServices) {
    const AdapterCase &c = GetParam();
    harness::Options o;
    o.adapter = c.adapter;
    o.rows = c.rows;
    harness::Machine m(o);
    // BH goes in as 12h, so the page number 0 checked below must have been written by the service.
    Regs r = call(0x10, 0x0F00, 0x1234);
    EXPECT_EQ(r.h.ah, 80);
    EXPECT_EQ(r.h.bh, 0);
    r = call(0x11, 0);
    EXPECT_EQ(r.x.ax & 0x30, c.equipmentBits);
    // BL = 10h selects the subfunction. ABh in BH and 5555h in CX are markers: a BIOS without the
    // EGA services must hand all three back unchanged.
    r = call(0x10, 0x1200, 0xAB10, 0x5555);
    if (c.egaBios) {
        EXPECT_NE(r.h.bl, 0x10);
        EXPECT_EQ(r.h.bh, c.egaMono);
        // DL goes in as FFh, so the last row number has to come from the service: 42 for 43 rows,
        // 24 for 25.
        r = call(0x10, 0x1130, uint16_t(c.egaMono << 8), 0, 0x00FF);
        EXPECT_EQ(r.h.dl, c.rows - 1);
    } else {
        EXPECT_EQ(r.h.bl, 0x10);
        EXPECT_EQ(r.h.bh, 0xAB) << "registers the service does not set keep their value";
        EXPECT_EQ(r.x.cx, 0x5555);
    }
    // The word is stored low byte first, so 1F41h gives character 41h in cell byte 0 and attribute
    // 1Fh in byte 1. Writing through the segment and reading through the view shows that both mean
    // the same memory.
    pokeWord(c.seg, 0, 0x1F41);
    vpc::ScreenView v = vpc::screenView();
    EXPECT_EQ(v.cells[0], 0x41);
    EXPECT_EQ(v.cells[1], 0x1F);
    EXPECT_EQ(v.rows, c.rows);
    EXPECT_EQ(v.mono, c.seg == 0xB000);
}

// In the last two cases the services disagree on purpose. With CgaWithEgaMono the equipment bits
// (20h) and the text segment (B800h) are those of a colour screen, while 12h answers monochrome;
// MdaWithVgaColor is the reverse. Detection that relies on 12h alone would choose the wrong
// segment there.
INSTANTIATE_TEST_SUITE_P(
    Adapters, AdapterTest,
    testing::Values(AdapterCase{vpc::Adapter::Mda, 25, 0x30, false, 0, 0xB000},
                    AdapterCase{vpc::Adapter::Cga, 25, 0x20, false, 0, 0xB800},
                    AdapterCase{vpc::Adapter::EgaColor, 43, 0x00, true, 0, 0xB800},
                    AdapterCase{vpc::Adapter::VgaColor, 50, 0x00, true, 0, 0xB800},
                    AdapterCase{vpc::Adapter::VgaColor, 25, 0x00, true, 0, 0xB800},
                    AdapterCase{vpc::Adapter::EgaMono, 25, 0x30, true, 1, 0xB000},
                    AdapterCase{vpc::Adapter::VgaMono, 50, 0x30, true, 1, 0xB000},
                    AdapterCase{vpc::Adapter::CgaWithEgaMono, 25, 0x20, true, 1, 0xB800},
                    AdapterCase{vpc::Adapter::MdaWithVgaColor, 25, 0x30, true, 0, 0xB000}));

TEST(VideoService, CursorPositionAndShape) {
    harness::Machine m;
    // The BIOS counts from 0 and the harness from 1: 0Bh and 27h are row 11 and column 39, read
    // back below as 12 and 40.
    call(0x10, 0x0200, 0, 0, 0x0B27);
    // Bit 5 of the start line (26h = 20h + 6) hides the cursor, yet the shape must read back
    // unchanged. 0607h is the same shape without that bit.
    call(0x10, 0x0100, 0, 0x2607);
    Regs r = call(0x10, 0x0300);
    EXPECT_EQ(r.x.dx, 0x0B27);
    EXPECT_EQ(r.x.cx, 0x2607);
    EXPECT_EQ(m.cursorRow(), 12);
    EXPECT_EQ(m.cursorCol(), 40);
    EXPECT_FALSE(vpc::screenView().cursorVisible);
    call(0x10, 0x0100, 0, 0x0607);
    EXPECT_TRUE(vpc::screenView().cursorVisible);
    call(0x10, 0x0200, 0, 0, 0x1900); // parked below the last row
    EXPECT_FALSE(vpc::screenView().cursorVisible);
}

TEST(VideoService, ScrollUpMovesRowsAndBlanksTheLast) {
    harness::Machine m;
    // Each row is filled with its own letter, A in the first to Y in the last, so the letter found
    // in a cell tells which row it came from.
    for (int row = 0; row < 25; row++)
        for (int col = 0; col < 80; col++)
            pokeWord(0xB800, uint16_t((row * 80 + col) * 2), uint16_t(0x0700 | ('A' + row)));
    // Rows 3-12, columns 5-24 up one line, blank in 1Eh.
    call(0x10, 0x0601, 0x1E00, 0x0204, 0x0B17);
    // Row 3 held C and now shows the D of row 4; the L of row 12 has moved to row 11. CX and DX
    // count from 0, so 0204h and 0B17h are the corners (3, 5) and (12, 24) here.
    EXPECT_EQ(m.text(3, 5, 20), std::string(20, 'D'));
    EXPECT_EQ(m.text(11, 5, 20), std::string(20, 'L'));
    EXPECT_EQ(m.text(12, 5, 20), std::string(20, ' '));
    EXPECT_EQ(m.attr(12, 5), 0x1E);
    EXPECT_EQ(m.ch(3, 4), 'C') << "outside the rectangle";
    EXPECT_EQ(m.ch(12, 25), 'L');
    EXPECT_EQ(m.ch(13, 5), 'M');
    // Down two lines, then a clear of the whole screen (AL = 0).
    call(0x10, 0x0702, 0x1E00, 0x0000, 0x184F);
    // The old row 1 is now row 3, which leaves rows 1 and 2 blank.
    EXPECT_EQ(m.row(1), std::string(80, ' '));
    EXPECT_EQ(m.ch(3, 1), 'A');
    call(0x10, 0x0600, 0x4F00, 0x0000, 0x184F);
    EXPECT_EQ(m.row(25), std::string(80, ' '));
    EXPECT_EQ(m.attr(25, 80), 0x4F);
}

// A frame on the status port: three reads of the display, then two of the
// retrace (bit 0 and the vertical bit 3 together), over and over; the
// monochrome adapter's port 3BAh the same.
TEST(Ports, RetraceComesAndGoesWithTheReads) {
    for (auto [adapter, port] : {std::pair{vpc::Adapter::Cga, uint16_t(0x3DA)},
                                 std::pair{vpc::Adapter::Mda, uint16_t(0x3BA)}}) {
        // A new machine for each port starts the count of reads at the beginning of a frame.
        harness::Machine m({.adapter = adapter});
        std::string seen;
        for (int i = 0; i < 10; i++) {
            uint8_t status = inPort(port);
            // A question mark stands for one bit set without the other, so bits that do not change
            // together fail the comparison too.
            seen += (status & 0x09) == 0x09 ? 'R' : (status & 0x09) == 0 ? '.' : '?';
        }
        EXPECT_EQ(seen, "...RR...RR") << port;
    }
}

TEST(Ports, SpeakerToneIsReported) {
    harness::Machine m;
    // The port's other bits are kept and written back with the tone bits, and the same value later
    // turns the speaker off.
    uint8_t gate = inPort(0x61);
    // B6h selects channel 2 with the divisor sent low byte first. 4Bh and 05h then make 054Bh =
    // 1355, and 1193182 / 1355 is 880 Hz.
    outPort(0x43, 0xB6);
    outPort(0x42, 0x4B);
    outPort(0x42, 0x05);
    // Bit 0 lets the timer channel run and bit 1 connects it to the speaker; a tone needs both.
    outPort(0x61, gate | 3);
    EXPECT_EQ(vpc::speakerHz(), 1193182u / 0x054B);
    outPort(0x61, gate);
    EXPECT_EQ(vpc::speakerHz(), 0u);
    EXPECT_EQ(m.tones(), (std::vector<uint32_t>{1193182u / 0x054B, 0}));
    // The log holds writes and not the read of port 61h: one to 43h, two to 42h, two to 61h. Entry
    // 2 is the divisor's high byte.
    ASSERT_EQ(vpc::portWrites().size(), 5u);
    EXPECT_EQ(vpc::portWrites()[2].value, 0x05);
}

TEST(Keyboard, BufferHoldsFifteenKeys) {
    harness::Machine m;
    for (int i = 0; i < 15; i++)
        EXPECT_TRUE(vpc::pressKey(uint16_t(0x1E61 + i)));
    // The ring has 16 slots, but one stays empty so that full and empty can be told apart; the
    // sixteenth key is refused.
    EXPECT_FALSE(vpc::pressKey(0x1C0D));
    // AH = 01h looks without taking: the same key 1E61h comes out again as the first of the
    // fifteen reads below.
    Regs r = call(0x16, 0x0100);
    EXPECT_FALSE(r.x.flags & FLAG_ZERO);
    EXPECT_EQ(r.x.ax, 0x1E61);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(call(0x16, 0x0000).x.ax, 0x1E61 + i);
    EXPECT_TRUE(call(0x16, 0x0100, 0, 0, 0).x.flags & FLAG_ZERO);
}

TEST(Keyboard, WaitingReadTakesTheScriptedKey) {
    harness::Machine m;
    // The script plays while the program is blocked inside run, so the read returns after exactly
    // three ticks of virtual time.
    m.script().ticks(3).key(0x011B);
    uint32_t before = vpc::tickCount();
    Regs r = m.run([] { return call(0x16, 0x0000); });
    EXPECT_EQ(r.x.ax, 0x011B);
    EXPECT_EQ(vpc::tickCount(), before + 3);
}

TEST(Keyboard, EmptyScriptFailsTheWait) {
    harness::Machine m;
    // With nothing left to happen the wait could never end; the exception turns a hang into a
    // failed test.
    EXPECT_THROW(m.run([] { return call(0x16, 0x0000); }), harness::ScriptExhausted);
}

TEST(Keyboard, PollingLoopSleepsUntilTheScriptActs) {
    harness::Machine m;
    m.script().ticks(2).key(0x1C0D);
    int polls = m.run([] {
        int n = 0;
        while (call(0x16, 0x0100).x.flags & FLAG_ZERO)
            n++;
        return n;
    });
    // At least one poll must find the buffer empty, or the loop would not have tested waiting at
    // all.
    EXPECT_GT(polls, 0);
    EXPECT_LT(polls, 200) << "the machine must wait instead of spinning";
    EXPECT_EQ(call(0x16, 0x0000).x.ax, 0x1C0D);
}

// Handlers are plain function pointers and cannot capture, so their counts live in statics. Each
// test sets its count to 0 first, since the value outlives the machine.
int breaks = 0;
void countBreak(Regs *) {
    breaks++;
}

TEST(Keyboard, CtrlBreakFlushesSetsFlagRaises1BhAndStoresZero) {
    harness::Machine m;
    breaks = 0;
    dosSetVector(0x1B, countBreak);
    vpc::pressKey(0x1E61);
    vpc::pressCtrlBreak();
    (void)peekByte(0, 0); // a delivery point
    // The break is raised at the delivery point above, not inside pressCtrlBreak, so that access
    // must come before these checks.
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(peekByte(BIOS_DATA_SEG, BDA_BREAK_FLAG) & 0x80, 0x80);
    // The one key left is the zero word; the 1E61h queued before the break is gone.
    EXPECT_EQ(vpc::keyCount(), 1);
    EXPECT_EQ(call(0x16, 0x0000, 0, 0, 0).x.ax, 0x0000);
}

TEST(Keyboard, CtrlBreakWhileWaiting) {
    harness::Machine m;
    breaks = 0;
    dosSetVector(0x1B, countBreak);
    m.script().ctrlBreak();
    // The zero word stored by the break is what ends the blocked read, so the program gets 0000h
    // back as its key.
    Regs r = m.run([] { return call(0x16, 0x0000, 0, 0, 0); });
    EXPECT_EQ(r.x.ax, 0x0000);
    EXPECT_EQ(breaks, 1);
}

TEST(Timer, TicksCall1ChOnlyWithInterruptsEnabled) {
    harness::Machine m;
    static int ticks;
    ticks = 0;
    dosSetVector(0x1C, [](Regs *) { ticks++; });
    // Ticks that fall due while interrupts are off are held, not lost: the memory access below
    // delivers none of them.
    disableInterrupts();
    m.advanceTicks(3);
    (void)peekByte(0, 0);
    EXPECT_EQ(ticks, 0);
    enableInterrupts();
    // Enabling interrupts is itself a delivery point, as all three ticks have arrived before
    // anything else is called.
    EXPECT_EQ(ticks, 3);
}

// A host that stalled (suspended, or stopped in a debugger) is not made
// up for tick by tick: at most 1000 ticks come at once, the rest dropped.
TEST(Timer, AStalledHostCatchesUpAThousandTicksAtMost) {
    harness::Machine m;
    static int ticks;
    ticks = 0;
    dosSetVector(0x1C, [](Regs *) { ticks++; });
    uint32_t start = vpc::tickCount();
    m.advanceTicks(5000);
    (void)peekByte(0, 0);
    EXPECT_EQ(ticks, 1000);
    // The clock is cut along with the calls: 4000 of the 5000 ticks are missing from the tick
    // count as well.
    EXPECT_EQ(vpc::tickCount() - start, 1000u);
    // Two more ticks show that the excess was dropped and not postponed; a kept backlog would push
    // the count past 1002.
    m.advanceTicks(2);
    (void)peekByte(0, 0);
    EXPECT_EQ(ticks, 1002) << "and on from there";
}

TEST(Timer, TickHandlerDoesNotNest) {
    harness::Machine m;
    static int depth, maxDepth;
    static harness::Machine *mp;
    depth = maxDepth = 0;
    mp = &m;
    dosSetVector(0x1C, [](Regs *) {
        depth++;
        maxDepth = depth > maxDepth ? depth : maxDepth;
        mp->advanceTicks(1); // another tick falls due inside the handler
        // Enabling interrupts and then touching memory gives the due tick its chance to break in.
        // A nested call would raise depth to 2.
        enableInterrupts();
        (void)peekByte(0, 0);
        depth--;
    });
    m.advanceTicks(1);
    (void)peekByte(0, 0);
    // Exactly 1 also proves that the handler ran.
    EXPECT_EQ(maxDepth, 1);
}

TEST(Timer, CountWrapsAtMidnightAndTheFlagIsReportedOnce) {
    harness::Options o;
    // A day has 1800B0h ticks, so this is the last one before midnight. The first tick wraps the
    // count to 0 and the second makes it 1.
    o.startTicks = 0x1800AF;
    harness::Machine m(o);
    m.advanceTicks(2);
    Regs r = call(0x1A, 0x0000);
    EXPECT_EQ(r.x.cx, 0);
    EXPECT_EQ(r.x.dx, 1);
    EXPECT_NE(r.h.al, 0);
    // Reading the clock clears the midnight flag, so a program that drops AL loses the day change.
    EXPECT_EQ(call(0x1A, 0x0000).h.al, 0);
    EXPECT_EQ(peekWord(BIOS_DATA_SEG, BDA_TICK_COUNT), 1);
}

TEST(Timer, PollingTheClockWaitsForTheNextTick) {
    harness::Machine m;
    uint32_t start = vpc::tickCount();
    // The script is empty, so the polling itself must make time pass. Ending at exactly start + 5
    // shows that the loop saw the clock without a jump over its target.
    uint32_t now = m.run([start] {
        uint32_t t;
        do {
            Regs r = call(0x1A, 0x0000);
            t = uint32_t(r.x.cx) << 16 | r.x.dx;
        } while (t < start + 5);
        return t;
    });
    EXPECT_EQ(now, start + 5);
}

TEST(Vectors, SetGetAndChain) {
    harness::Machine m;
    InterruptHandler first = [](Regs *r) { r->x.bx = uint16_t(r->x.bx * 10 + 1); };
    dosSetVector(0x1C, first);
    InterruptHandler previous = dosGetVector(0x1C);
    EXPECT_EQ(previous, first);
    static InterruptHandler saved;
    // The lambda cannot capture the local variable, so the handler to chain to is passed through a
    // static.
    saved = previous;
    dosSetVector(0x1C, [](Regs *r) {
        r->x.bx = 2;
        chainInterrupt(saved, r);
    });
    Regs r{};
    vpc::raiseInterrupt(0x1C, &r);
    // The new handler sets 2 and the chained one makes 2 * 10 + 1 = 21. In the opposite order the
    // result would be 2.
    EXPECT_EQ(r.x.bx, 21);
    // Chaining to an empty vector has to return, because a program may save a vector that nobody
    // had set.
    chainInterrupt(nullptr, &r);
}

TEST(Heap, BudgetIsEnforcedAndBlocksAreReturned) {
    harness::Options o;
    o.heapBytes = 1000;
    harness::Machine m(o);
    void *a = heapAlloc(600);
    ASSERT_NE(a, nullptr);
    // 600 + 401 is one byte over the budget. The refused request must cost nothing, or the 400
    // that fit exactly would fail next.
    EXPECT_EQ(heapAlloc(401), nullptr);
    void *b = heapAlloc(400);
    EXPECT_NE(b, nullptr);
    heapFree(a);
    EXPECT_EQ(vpc::heapInUse(), 400u);
    heapFree(b);
    EXPECT_EQ(vpc::heapBlocks(), 0u);
}

// Unlike the string in the retrace test above, a single set bit counts as display here.
std::string retraceReads(uint16_t port, int n) {
    std::string seen;
    for (int i = 0; i < n; i++)
        seen += (inPort(port) & 0x09) == 0x09 ? 'R' : '.';
    return seen;
}

// A process that runs the machine many times over (the fuzzers do) gets a
// new machine at each power-on, whatever the run before left: hooked and
// cleared vectors, masked interrupts, blocks not freed, a tone, a pending
// Ctrl-Break, ticks, polls, the retrace halfway through a frame, memory.
TEST(Power, EachPowerOnBringsUpANewMachine) {
    static int ticks;
    {
        harness::Machine m;
        dosSetVector(0x1C, [](Regs *) { ticks++; });
        // An emptied vector must not carry over: the next machine has a handler of its own at 23h.
        dosSetVector(0x23, nullptr);
        m.advanceTicks(5);
        (void)peekByte(0, 0);
        ASSERT_EQ(ticks, 5);
        for (int i = 0; i < 31; i++) // one poll short of the machine's sleep
            (void)call(0x16, 0x0100);
        ASSERT_NE(heapAlloc(100), nullptr);
        outPort(0x43, 0xB6);
        outPort(0x42, 0x4B);
        outPort(0x42, 0x05);
        outPort(0x42, 0x4B); // the next write would be a high byte
        outPort(0x61, uint8_t(inPort(0x61) | 3));
        ASSERT_NE(vpc::speakerHz(), 0u);
        // The fourth read is the first of the two retrace reads. A position carried over would
        // make the next machine begin with R.
        EXPECT_EQ(retraceReads(0x3DA, 4), "...R");
        pokeByte(0x5000, 0, 0xAA);
        vpc::pressKey(0x1E61);
        // Interrupts go off before the break is pressed, so it is still pending when this machine
        // is destroyed at the end of the block.
        disableInterrupts();
        vpc::pressCtrlBreak();
    }
    // The first machine is gone by now; the two never exist together.
    harness::Machine m;
    EXPECT_TRUE(vpc::interruptsEnabled());
    EXPECT_EQ(dosGetVector(0x1C), nullptr);
    EXPECT_NE(dosGetVector(0x23), nullptr);
    EXPECT_EQ(peekByte(0x5000, 0), 0);
    EXPECT_EQ(vpc::keyCount(), 0);
    EXPECT_EQ(peekByte(BIOS_DATA_SEG, BDA_BREAK_FLAG) & 0x80, 0) << "no Ctrl-Break delivered";
    EXPECT_EQ(vpc::heapInUse(), 0u);
    EXPECT_EQ(vpc::heapBlocks(), 0u);
    EXPECT_TRUE(vpc::portWrites().empty());
    EXPECT_EQ(vpc::speakerHz(), 0u);
    EXPECT_EQ(m.tones(), std::vector<uint32_t>{});
    EXPECT_EQ(vpc::videoPacing().statusReads, 0u);
    EXPECT_EQ(vpc::videoPacing().accesses, 0u);
    EXPECT_EQ(vpc::videoPacing().unpaced, 0u);
    EXPECT_EQ(retraceReads(0x3DA, 5), "...RR");

    ticks = 0;
    dosSetVector(0x1C, [](Regs *) { ticks++; });
    m.advanceTicks(1);
    (void)peekByte(0, 0);
    EXPECT_EQ(ticks, 1) << "the ticks count again from power-on";
    // The script is empty, so a sleep would throw. Had the 31 polls of the first machine been
    // carried over, this loop would reach the sleeping point.
    EXPECT_NO_THROW(m.run([] {
        for (int i = 0; i < 31; i++) // as many empty polls again, and no sleep
            (void)call(0x16, 0x0100);
        return 0;
    }));

    uint8_t gate = inPort(0x61);
    EXPECT_EQ(gate, 0x30);
    outPort(0x61, uint8_t(gate | 3));
    // A missing divisor counts as 65536, the longest period of a 16-bit counter, which gives 18
    // Hz.
    EXPECT_EQ(vpc::speakerHz(), 1193182u / 65536) << "no divisor loaded yet";
    // The first machine stopped between two divisor bytes. If that state survived, 4Bh would be
    // taken as a high byte and the tone would be wrong.
    outPort(0x42, 0x4B);
    outPort(0x42, 0x05);
    EXPECT_EQ(vpc::speakerHz(), 1193182u / 0x054B) << "low byte first";
}

// There is no return statement, so this relies on dosExit not coming back.
int16_t exitsWith7() {
    dosExit(7);
}

TEST(Program, ExitFromInsideReturnsItsStatus) {
    harness::Machine m;
    EXPECT_EQ(m.runProgram(exitsWith7), 7);
    // An exit status is one byte: 1FFh is cut to FFh. The same machine also runs a second program
    // after the first has exited.
    EXPECT_EQ(m.runProgram([]() -> int16_t { return 0x1FF; }), 0xFF);
}

TEST(KeyWords, CommonCharacters) {
    // The high byte is the key's scan code and the low byte the character. Both y and Y have scan
    // code 15h, and character 3 has 2Eh, the C key, as Ctrl-C would give.
    struct Case {
        char c;
        uint16_t word;
    } cases[] = {{'y', 0x1579}, {'Y', 0x1559},  {'d', 0x2064},  {'E', 0x1245},
                 {'1', 0x0231}, {'\r', 0x1C0D}, {0x1B, 0x011B}, {'\b', 0x0E08},
                 {' ', 0x3920}, {3, 0x2E03},    {1, 0x1E01},    {26, 0x2C1A}};
    for (const Case &c : cases)
        EXPECT_EQ(vpc::keyWordForChar(c.c), c.word) << int(c.c);
}

// The teletype (10h, AH=0Eh) on a 40-column screen: characters at the
// cursor with the cells' colours kept, the last column wrapping to the
// next row, a backspace that stops at column 0, a bell that writes nothing.
TEST(Teletype, WritesAtTheCursorAndMovesOn) {
    harness::Options o;
    o.cols = 40;
    harness::Machine m(o);
    m.run([] {
        for (uint16_t c = 0; c < 40; c++)
            pokeWord(0xB800, uint16_t(80 + c * 2), 0x1E2E); // row 2: dots, yellow on blue
        // DX counts from 0: row 1 and column 38 are the second row and the last column but one.
        call(0x10, 0x0200, 0, 0, 0x0126);                   // row 2, column 39
        // a and b fill columns 39 and 40 and the cursor wraps to row 3, where c is written. The
        // bell changes nothing, the first backspace returns to column 1, the other two stay there,
        // and d replaces c.
        for (char ch : std::string("abc\a\b\b\bd"))
            call(0x10, uint16_t(0x0E00 | uint8_t(ch)), 0x0007);
    });
    EXPECT_TRUE(m.shows(2, 1, {"......................................ab"}));
    // The five cells cover old dots and new letters alike. All keep 1Eh, although BL asked for
    // 07h.
    EXPECT_TRUE(m.showsAttrs(2, 36, {"yyyyy"}, {{'y', 0x1E}}));
    EXPECT_TRUE(m.shows(3, 1, {"d   "}));
    EXPECT_EQ(m.cursorRow(), 3);
    EXPECT_EQ(m.cursorCol(), 2);
}

// The pictures the tests compare the screen with: a match passes; a
// differing cell, an attribute the legend does not name, or a ragged
// picture fails, and the message marks the row that differs.
TEST(Pictures, MatchAndMismatchOfTextAndAttributes) {
    harness::Machine m;
    m.run([] {
        // Row 2 starts at byte 160 on an 80-column screen. C9h and BBh are the code page 437
        // corners that the pictures below show as box characters.
        pokeWord(0xB800, 160 + 0, 0x1FC9); // row 2: a corner, a letter, a corner
        pokeWord(0xB800, 160 + 2, 0x1F41);
        pokeWord(0xB800, 160 + 4, 0x4FBB);
    });
    EXPECT_TRUE(m.shows(2, 1, {"╔A╗"}));
    // The picture starts at row 1, whose blanks match, so the mark must stand at row 2, with the
    // expected text on the left and the screen's on the right.
    testing::AssertionResult text = m.shows(1, 1, {"   ", "╔B╗"});
    EXPECT_FALSE(text);
    EXPECT_NE(std::string(text.message()).find("   2 >╔B╗      | ╔A╗"), std::string::npos)
        << text.message();
    EXPECT_FALSE(m.shows(2, 1, {"╔A╗", "x"}));
    // An empty picture fails, so a check that compares nothing cannot pass unnoticed.
    EXPECT_FALSE(m.shows(2, 1, {}));

    const std::map<char, uint8_t> legend = {{'w', 0x1F}, {'r', 0x4F}};
    EXPECT_TRUE(m.showsAttrs(2, 1, {"wwr"}, legend));
    EXPECT_FALSE(m.showsAttrs(2, 1, {"www"}, legend));
    // The second cell is 1Fh, while this legend gives r the value 1Eh.
    EXPECT_FALSE(m.showsAttrs(2, 1, {"wr"}, {{'w', 0x1F}, {'r', 0x1E}}));
    // From column 2 on the cells are 1Fh and 4Fh; the second is not in this legend and is shown as
    // a question mark.
    EXPECT_EQ(m.attrs(2, 2, 2, {{'w', 0x1F}}), "w?");
}

} // namespace
