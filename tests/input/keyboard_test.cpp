// Key reading, the check for a waiting key and the flush.
#include <gtest/gtest.h>

#include "input/keyboard.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "tests/support/harness.h"

namespace {

TEST(Keyboard, GetKeyWaitsForTheNextKey) {
    harness::Machine m;
    // The key comes three ticks later, so getKey starts on an empty buffer and has to wait. The
    // keyReady that follows shows that the key was taken out.
    m.script().ticks(3).key(KEY_F1);
    EXPECT_EQ(m.run(getKey), KEY_F1);
    EXPECT_EQ(m.run(keyReady), 0);
}

TEST(Keyboard, KeyReadyLeavesTheKeyWaiting) {
    harness::Machine m;
    vpc::pressKey(KEY_SHIFT_TAB);
    // Asked twice because a check that consumed the key would return 0 the second time.
    EXPECT_EQ(m.run(keyReady), KEY_SHIFT_TAB);
    EXPECT_EQ(m.run(keyReady), KEY_SHIFT_TAB);
    uint64_t before = m.now();
    EXPECT_EQ(m.run(getKey), KEY_SHIFT_TAB);
    EXPECT_EQ(m.now(), before) << "a waiting key is read without waiting";
    EXPECT_EQ(m.run(keyReady), 0);
}

TEST(Keyboard, CtrlBreakWordIsSeenButMatchesNoKey) {
    harness::Machine m;
    vpc::pressKey(KEY_ENTER);
    vpc::pressCtrlBreak(); // empties the buffer and leaves 0000h
    // keyReady uses 0 for an empty buffer, so the waiting word 0000h is reported as 0001h. The
    // Enter pressed earlier is gone, and the break word is the single entry left.
    EXPECT_EQ(m.run(keyReady), 0x0001);
    EXPECT_EQ(m.run(getKey), 0xFFFF);
    EXPECT_EQ(m.run(keyReady), 0);
}

TEST(Keyboard, CtrlBreakWhileWaitingForAKey) {
    harness::Machine m;
    // Here the break arrives with getKey already waiting, not from a filled buffer.
    m.script().ctrlBreak();
    EXPECT_EQ(m.run(getKey), 0xFFFF);
}

TEST(Keyboard, FlushCountsAndEmptiesTheBuffer) {
    harness::Machine m;
    uint64_t before = m.now();
    // Reading a key without checking first would block here, so the clock must not move.
    EXPECT_EQ(m.run(flushKeys), 0);
    EXPECT_EQ(m.now(), before) << "an empty buffer is not waited on";

    for (KeyCode k : {KEY_UPPER_Y, KEY_LOWER_Y, KEY_ESC})
        vpc::pressKey(k);
    EXPECT_EQ(m.run(flushKeys), 3);
    EXPECT_EQ(m.run(keyReady), 0);
    EXPECT_EQ(vpc::keyCount(), 0);
}

TEST(Keyboard, FlushCountsTheBreakWord) {
    harness::Machine m;
    vpc::pressCtrlBreak();
    // The word 0000h counts as a key; a flush that took it for an empty buffer would return 0 and
    // leave it behind.
    EXPECT_EQ(m.run(flushKeys), 1);
    EXPECT_EQ(vpc::keyCount(), 0);
}

TEST(Keyboard, NamedCodesAreDistinct) {
    const KeyCode all[] = {KEY_ESC,     KEY_BACKSPACE, KEY_TAB,   KEY_SHIFT_TAB, KEY_UPPER_Y,
                           KEY_LOWER_Y, KEY_ENTER,     KEY_SPACE, KEY_F1,        KEY_HOME,
                           KEY_LEFT,    KEY_RIGHT,     KEY_END,   KEY_DEL};
    for (size_t i = 0; i < std::size(all); i++) {
        // FFFFh and 0001h are what getKey and keyReady return for a break, so no named key may
        // share them.
        EXPECT_NE(all[i], 0xFFFF);
        EXPECT_NE(all[i], 0x0001);
        // Starting at i + 1 compares each pair once and never a code with itself.
        for (size_t j = i + 1; j < std::size(all); j++)
            EXPECT_NE(all[i], all[j]) << i << " " << j;
    }
}

} // namespace
