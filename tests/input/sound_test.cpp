// The speaker tone, the wait by clock ticks and the error beep.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <vector>

#include "input/keyboard.h"
#include "input/sound.h"
#include "platform/api/bios.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "tests/support/harness.h"

namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

Writes portLog() {
    Writes w;
    for (const vpc::PortWrite &p : vpc::portWrites())
        w.push_back({p.port, p.value});
    return w;
}

struct ToneCase {
    int16_t frequency;
    uint8_t speakerBefore; // port 61h before the tone
    uint8_t divisorLow, divisorHigh;
};

void PrintTo(const ToneCase &c, std::ostream *os) {
    char text[40];
    snprintf(text, sizeof text, "%d Hz, port 61h at %02Xh", c.frequency, c.speakerBefore);
    *os << text;
}

class Tone : public testing::TestWithParam<ToneCase> {};

TEST_P(Tone, ProgramsCounterTwoGatesTheSpeakerAndRestoresIt) {
    const ToneCase &c = GetParam();
    harness::Machine m;
    m.run([&] { outPort(0x61, c.speakerBefore); });
    vpc::clearPortWrites();
    uint32_t startTicks = vpc::tickCount();
    m.run([&] { tone(c.frequency, 2); });
    Writes want = {{0x43, 0xB6},
                   {0x42, c.divisorLow},
                   {0x42, c.divisorHigh},
                   {0x61, uint8_t(c.speakerBefore | 3)},
                   {0x61, c.speakerBefore}};
    EXPECT_EQ(portLog(), want);
    EXPECT_EQ(vpc::tickCount() - startTicks, 2u);
    EXPECT_EQ(vpc::speakerHz(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Frequencies, Tone,
    testing::Values(ToneCase{880, 0x30, 0x4B, 0x05}, // the error beep: divisor 1355
                    ToneCase{880, 0x31, 0x4B, 0x05}, // gate already open stays open
                    ToneCase{880, 0x02, 0x4B, 0x05}, // speaker bit already set stays set
                    ToneCase{1000, 0x30, 0xA9, 0x04},
                    ToneCase{18, 0x30, 0xEF, 0x02})); // 66287: only the low 16 bits

TEST(Tone, BeepFrequencyReachesTheSpeaker) {
    harness::Machine m;
    m.run([] { tone(880, 2); });
    EXPECT_EQ(m.tones(), (std::vector<uint32_t>{880, 0}));
}

TEST(Tone, ZeroFrequencyDoesNothing) {
    harness::Machine m;
    vpc::clearPortWrites();
    uint64_t before = m.now();
    m.run([] { tone(0, 5); });
    EXPECT_TRUE(vpc::portWrites().empty());
    EXPECT_EQ(m.now(), before);
}

TEST(DelayTicks, NonPositiveReturnsAtOnce) {
    harness::Machine m;
    for (int16_t n : {0, -3, -32768}) {
        uint64_t before = m.now();
        m.run([&] { delayTicks(n); });
        EXPECT_EQ(m.now(), before) << n;
    }
}

TEST(DelayTicks, StartedOnATickWaitsExactlyThatMany) {
    harness::Machine m;
    uint32_t start = vpc::tickCount();
    m.run([] { delayTicks(5); });
    EXPECT_EQ(vpc::tickCount(), start + 5);
    EXPECT_EQ(m.now(), 5 * vpc::tickPeriodNs());
}

TEST(DelayTicks, AcrossMidnight) {
    harness::Machine m({.startTicks = TICKS_PER_DAY - 1});
    m.run([] { delayTicks(2); });
    EXPECT_EQ(vpc::tickCount(), 1u);
    EXPECT_EQ(m.now(), 2 * vpc::tickPeriodNs());
}

TEST(DelayTicks, LongWaitEndingLongAfterMidnight) {
    harness::Machine m({.startTicks = TICKS_PER_DAY - 10});
    m.run([] { delayTicks(100); });
    EXPECT_EQ(vpc::tickCount(), 90u);
}

// DOS moves its date on by the BIOS midnight flag, which a read of the
// clock through 1Ah clears: a wait that reads the clock past midnight must
// leave the flag for DOS, and still wait its ticks.
struct MidnightCase {
    const char *what;
    uint32_t startTicks;
    uint8_t flagBefore; // 0040h:0070h when the wait starts
    int16_t ticks;
    uint32_t ticksAfter;
};

void PrintTo(const MidnightCase &c, std::ostream *os) {
    *os << c.what;
}

class DelayTicksMidnight : public testing::TestWithParam<MidnightCase> {};

TEST_P(DelayTicksMidnight, LeavesTheFlagForDos) {
    const MidnightCase &c = GetParam();
    harness::Machine m({.startTicks = c.startTicks});
    pokeByte(BIOS_DATA_SEG, BDA_MIDNIGHT, c.flagBefore);
    int16_t ticks = c.ticks;
    m.run([ticks] { delayTicks(ticks); });
    EXPECT_EQ(vpc::tickCount(), c.ticksAfter);
    EXPECT_NE(peekByte(BIOS_DATA_SEG, BDA_MIDNIGHT), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, DelayTicksMidnight,
    testing::Values(MidnightCase{"midnight inside the wait", TICKS_PER_DAY - 1, 0, 2, 1},
                    MidnightCase{"midnight just before the wait", 3, 1, 2, 5},
                    MidnightCase{"midnight before, a wait of none", 3, 1, 0, 3}));

TEST(Beep, FlushesKeysTypedBeforeAndDuringTheSound) {
    harness::Machine m;
    vpc::pressKey(KEY_ENTER);
    vpc::pressKey(KEY_ESC);
    m.script().keys("ab"); // typed while the tone sounds
    m.run(beep);
    EXPECT_EQ(vpc::keyCount(), 0);
    EXPECT_EQ(m.tones(), (std::vector<uint32_t>{880, 0}));
    EXPECT_EQ(m.now(), 2 * vpc::tickPeriodNs());
    m.script().key(KEY_F1);
    // Had "ab" not been typed (and flushed) during the tone, getKey would see it.
    EXPECT_EQ(m.run(getKey), KEY_F1);
}

} // namespace
