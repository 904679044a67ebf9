// DOS's break state and the Ctrl-C it finds waiting: the state at power-on
// and through function 33h, the calls that look for a Ctrl-C, and the ^C
// that DOS echoes through the BIOS teletype before it raises 23h.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/vpc_probe.h"
#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::ctrlCCount;
namespace fs = std::filesystem;

const uint16_t KEY_CTRL_C = 0x2E03;
const uint16_t KEY_A = 0x1E61;

class DosBreak : public dos_test::DosTest {
  protected:
    // A machine with the break state breakOn at power-on, drive C and a
    // 23h handler that counts.
    harness::Machine &boot(bool breakOn, uint16_t cols = 80) {
        c_ = map('C', vpc::DriveKind::FixedDisk);
        harness::Options o;
        o.breakOn = breakOn;
        o.cols = cols;
        machine_ = std::make_unique<harness::Machine>(o);
        dosSetVector(0x23, dos_test::countingCtrlCHandler);
        return *machine_;
    }
    std::string c_;
};

TEST_F(DosBreak, TheStateAtPowerOnAndThroughFunction33h) {
    for (bool on : {false, true}) {
        boot(on);
        EXPECT_EQ(dosGetBreak(), on ? 1 : 0);
        dosSetBreak(0);
        EXPECT_EQ(dosGetBreak(), 0);
        dosSetBreak(7); // anything but 0 is on
        EXPECT_EQ(dosGetBreak(), 1);
        machine_.reset();
        machine(); // a new power-on: off, as DOS starts without BREAK=ON
        EXPECT_EQ(dosGetBreak(), 0);
        machine_.reset();
    }
}

// With the break state off a waiting Ctrl-C stays in the buffer; on, the
// call takes it, raises 23h and goes on. 33h itself never looks.
TEST_F(DosBreak, WhichCallsTakeAWaitingCtrlC) {
    struct Case {
        bool breakOn;
        int taken;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case &k : cases) {
        boot(k.breakOn);
        ctrlCCount = 0;
        ASSERT_TRUE(vpc::pressKey(KEY_CTRL_C));
        ASSERT_TRUE(vpc::pressKey(KEY_A));
        EXPECT_EQ(dosGetBreak(), k.breakOn ? 1 : 0);
        dosSetBreak(k.breakOn ? 1 : 0);
        EXPECT_EQ(ctrlCCount, 0) << "33h looks for no Ctrl-C";
        EXPECT_EQ(dosMakeDir("C:\\AFTER"), 0);
        EXPECT_EQ(ctrlCCount, k.taken) << k.breakOn;
        EXPECT_TRUE(fs::is_directory(c_ + "/AFTER"));
        EXPECT_EQ(vpc::keyCount(), 2 - k.taken);
        dosGetDrive(); // 'a' first now, or still the Ctrl-C with the state off
        EXPECT_EQ(ctrlCCount, k.taken);
        machine_.reset();
        fs::remove_all(c_);
    }
}

TEST_F(DosBreak, WithDossOwnHandlerACtrlCEndsTheProgram) {
    harness::Options o;
    o.breakOn = true;
    harness::Machine m(o); // power-on vectors: DOS's own 23h
    int status = m.runProgram([]() -> int16_t {
        vpc::pressKey(KEY_CTRL_C);
        dosGetDrive();
        return 0;
    });
    EXPECT_EQ(status, 255);
}

// The echo goes where the BIOS cursor is, as a teletype writes: on a screen
// of 40 columns whose rows are filled with their letters (the last in its
// own colour), a Ctrl-C found by a DOS call with the cursor in the middle,
// on the last row, and parked below the screen (the place programs hide it).
TEST_F(DosBreak, TheEchoAtTheBiosCursor) {
    struct Case {
        const char *name;
        uint8_t row, col;                     // the BIOS cursor before the call
        std::vector<std::string> top, bottom; // rows 1-2 and 22-25 after it
        std::string lastAttrs;                // row 25
        int cursorRow, cursorCol;             // after it, from 1
    } cases[] = {
        {"Middle",
         4,
         10,
         {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"},
         {"VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
          "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY"},
         "llllllllllllllllllllllllllllllllllllllll",
         6,
         1},
        // The line feed scrolls the whole screen up: a blank last row in
        // the colour of the last row's cell at the cursor.
        {"LastRow",
         24,
         3,
         {"BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"},
         {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
          "YYY^CYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY", "                                        "},
         "llllllllllllllllllllllllllllllllllllllll",
         25,
         1},
        // Below the screen: the ^ is written out of sight and scrolls the
        // screen up at once; the C lands on the last row, and the line feed
        // scrolls again.
        {"BelowTheScreen",
         25,
         0,
         {"CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC", "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD"},
         {"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
          " C                                      ", "                                        "},
         "llllllllllllllllllllllllllllllllllllllll",
         25,
         1},
    };
    const std::map<char, uint8_t> legend = {{'l', 0x4E}, {'w', 0x1F}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        harness::Machine &m = boot(true, 40);
        ctrlCCount = 0;
        uint8_t *mem = vpc::memory();
        for (int r = 0; r < 25; r++)
            for (int c = 0; c < 40; c++) {
                mem[0xB8000 + (r * 40 + c) * 2] = uint8_t('A' + r);
                mem[0xB8000 + (r * 40 + c) * 2 + 1] = r == 24 ? 0x4E : 0x1F;
            }
        Regs r{};
        r.h.ah = 0x02;
        r.h.dh = k.row;
        r.h.dl = k.col;
        biosInterrupt(0x10, &r);
        ASSERT_TRUE(vpc::pressKey(KEY_CTRL_C));
        dosGetDrive();
        EXPECT_EQ(ctrlCCount, 1);
        EXPECT_TRUE(m.shows(1, 1, k.top));
        EXPECT_TRUE(m.shows(22, 1, k.bottom));
        if (std::string(k.name) == "Middle") {
            EXPECT_TRUE(m.shows(5, 1, {"EEEEEEEEEE^CEEEEEEEEEEEEEEEEEEEEEEEEEEEE"}));
            EXPECT_TRUE(m.showsAttrs(5, 1, {"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"}, legend));
        }
        EXPECT_TRUE(m.showsAttrs(25, 1, {k.lastAttrs}, legend));
        EXPECT_EQ(m.cursorRow(), k.cursorRow);
        EXPECT_EQ(m.cursorCol(), k.cursorCol);
        machine_.reset();
        fs::remove_all(c_);
    }
}

} // namespace
