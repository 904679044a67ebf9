// The hooks under the DOS file service of the virtual PC: a disk error in a
// DOS call brings up the Retry/Abort box, whose answer DOS acts on, and
// DOS's break state is off while the hooks are in.
#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog/msgbox.h"
#include "hooks/hooks.h"
#include "input/keyboard.h"
#include "platform/api/dos.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/faults.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "screen/screen.h"
#include "testkit/files.h"
#include "tests/support/harness.h"
#include "window/window.h"

namespace {

namespace fs = std::filesystem;

const ColorScheme boxScheme = {0x30, 0x3F, 0x47, 0x4F};
const uint16_t KEY_R = 0x1372;
const uint16_t KEY_A = 0x1E61;
const uint16_t KEY_CTRL_C = 0x2E03;

// Drive C over a temporary host directory, with the hooks in.
class HooksOverDos : public testing::Test {
  protected:
    harness::Machine m;
    std::string root;

    void SetUp() override {
        root = testkit::makeTempDir("hooks");
        ASSERT_FALSE(root.empty());
        vpc::unmapAllDrives();
        std::string error;
        ASSERT_TRUE(vpc::mapDrive('C', root, vpc::DriveKind::FixedDisk, &error)) << error;
        ASSERT_EQ(installHooks(&boxScheme), 0);
    }
    void TearDown() override {
        vpc::unmapAllDrives();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

struct DiskErrorCase {
    const char *name;
    vpc::FaultKind kind;
    int times;                  // attempts in a row that fail
    std::vector<uint16_t> keys; // one answer per box
    int16_t result;             // of the create
    bool created;
    int attempts; // of the create, retries included
    const char *secondLine;
};

void PrintTo(const DiskErrorCase &c, std::ostream *os) {
    *os << c.name;
}

class DiskErrors : public HooksOverDos, public testing::WithParamInterface<DiskErrorCase> {};

TEST_P(DiskErrors, TheBoxAnswerDecidesBetweenRetryAndFailure) {
    const DiskErrorCase &c = GetParam();
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Create, 1, c.kind, c.times, 'C'));
    int boxes = 0;
    for (uint16_t k : c.keys) {
        m.script().check([&] {
            boxes++;
            EXPECT_EQ(m.text(11, 32, 17), "Error on drive C:");
            EXPECT_NE(m.dump().find(c.secondLine), std::string::npos) << m.dump();
        });
        m.script().key(k);
    }
    std::vector<uint8_t> before = m.snapshot();
    uint16_t handle = 0;
    int16_t result = m.run([&] { return dosCreate("C:\\NEW.DAT", 0, &handle); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(boxes, int(c.keys.size()));
    EXPECT_EQ(vpc::faultOpCount(vpc::FaultOp::Create), c.attempts);
    EXPECT_EQ(fs::exists(root + "/NEW.DAT"), c.created);
    EXPECT_EQ(m.snapshot(), before);
    if (result == 0) dosClose(handle);
}

const char NOT_READY[] = "Drive not ready (no diskette or drive door is open)";
const char PROTECTED[] = "Attempted to write to write-protected disk";

INSTANTIATE_TEST_SUITE_P(
    Answers, DiskErrors,
    testing::Values(
        DiskErrorCase{"RetrySucceeds", vpc::FaultKind::NoMedium, 1, {KEY_R}, 0, true, 2, NOT_READY},
        DiskErrorCase{
            "RetryTwice", vpc::FaultKind::NoMedium, 2, {KEY_R, KEY_R}, 0, true, 3, NOT_READY},
        DiskErrorCase{"RetryThenAbort",
                      vpc::FaultKind::WriteProtect,
                      3,
                      {KEY_R, KEY_A},
                      DOSERR_FAIL_ON_INT24,
                      false,
                      2,
                      PROTECTED},
        DiskErrorCase{"Esc",
                      vpc::FaultKind::WriteProtect,
                      1,
                      {KEY_ESC},
                      DOSERR_FAIL_ON_INT24,
                      false,
                      1,
                      PROTECTED}),
    [](const testing::TestParamInfo<DiskErrorCase> &info) { return std::string(info.param.name); });

// A key typed before the disk error (Esc or Enter during a long copy) does
// not answer a box the user has not seen: the box waits for a fresh key.
TEST_F(HooksOverDos, KeysTypedBeforeTheErrorDoNotAnswerTheBox) {
    for (uint16_t early : {KEY_ESC, KEY_ENTER, KEY_A}) {
        ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Create, 1, vpc::FaultKind::NoMedium, 1, 'C'));
        int boxes = 0;
        m.script().check([&] {
            boxes++;
            EXPECT_EQ(m.text(11, 32, 17), "Error on drive C:");
        });
        m.script().key(KEY_R);
        vpc::pressKey(early);
        uint16_t handle = 0;
        int16_t result = m.run([&] { return dosCreate("C:\\NEW.DAT", 0, &handle); });
        EXPECT_EQ(result, 0) << "typed ahead: " << std::hex << early;
        EXPECT_EQ(boxes, 1) << "typed ahead: " << std::hex << early;
        if (result == 0) dosClose(handle);
        fs::remove(root + "/NEW.DAT");
    }
}

// Every code DOS passes: the box's second line from the table of thirteen,
// "General fault" for a code beyond it (0Fh, invalid disk change).
struct CauseCase {
    vpc::FaultKind kind;
    uint8_t code;
    const char *text;
};

TEST_F(HooksOverDos, EveryCauseText) {
    const CauseCase cases[] = {
        {vpc::FaultKind::WriteProtect, 0, "Attempted to write to write-protected disk"},
        {vpc::FaultKind::UnknownUnit, 1, "Unknown unit (invalid drive number)"},
        {vpc::FaultKind::NoMedium, 2, "Drive not ready (no diskette or drive door is open)"},
        {vpc::FaultKind::UnknownCommand, 3, "Unknown command requested"},
        {vpc::FaultKind::DataError, 4, "Data error (CRC)"},
        {vpc::FaultKind::BadLength, 5, "Length of requested structure invalid"},
        {vpc::FaultKind::SeekError, 6, "Seek error (move to requested cylinder failed)"},
        {vpc::FaultKind::NotDosDisk, 7, "Non-MS-DOS disk"},
        {vpc::FaultKind::SectorNotFound, 8, "Sector not found"},
        {vpc::FaultKind::OutOfPaper, 9, "Printer out of paper"},
        {vpc::FaultKind::WriteError, 10, "Write fault"},
        {vpc::FaultKind::ReadError, 11, "Read fault"},
        {vpc::FaultKind::GeneralFailure, 12, "General fault"},
        {vpc::FaultKind::InvalidDiskChange, 15, "General fault"},
    };
    for (const CauseCase &c : cases) {
        SCOPED_TRACE(int(c.code));
        ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Create, 1, c.kind, 1, 'C'));
        std::string second;
        m.script()
            .check([&] {
                // The line under the drive line, between the box's sides.
                for (int r = 1; r < 25; r++)
                    if (m.row(r).find("Error on drive C:") != std::string::npos) {
                        std::string line = m.row(r + 1);
                        size_t left = line.find('\xBA'), right = line.rfind('\xBA');
                        ASSERT_LT(left, right) << m.dump();
                        second = line.substr(left + 1, right - left - 1);
                    }
            })
            .key(KEY_A);
        uint16_t handle = 0;
        EXPECT_EQ(m.run([&] { return dosCreate("C:\\NEW.DAT", 0, &handle); }),
                  DOSERR_FAIL_ON_INT24);
        size_t first = second.find_first_not_of(' ');
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(second.substr(first, second.find_last_not_of(' ') + 1 - first), c.text);
    }
}

// The whole box of the code a kernel passes for a failing BIOS disk call.
TEST_F(HooksOverDos, SectorNotFoundBox) {
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Create, 1, vpc::FaultKind::SectorNotFound, 1, 'C'));
    m.script()
        .check([&] {
            EXPECT_TRUE(m.shows(9, 27,
                                {"╔════════╡ Error ╞═════════╗", "║                          ║",
                                 "║    Error on drive C:     ║", "║     Sector not found     ║",
                                 "║                          ║", "║     Retry      Abort     ║",
                                 "║                          ║", "╚══════════════════════════╝"}));
            EXPECT_TRUE(m.showsAttrs(14, 27, {"bbbrrrRrrrrrrrbbbHbbbbbbbbbb"},
                                     {{'b', 0x30}, {'H', 0x3F}, {'r', 0x47}, {'R', 0x4F}}));
        })
        .key(KEY_A);
    uint16_t handle = 0;
    EXPECT_EQ(m.run([&] { return dosCreate("C:\\NEW.DAT", 0, &handle); }), DOSERR_FAIL_ON_INT24);
}

// While the hooks are in, DOS's break state is off, so that a Ctrl-C
// waiting at a DOS call is neither echoed nor raised: it stays a key for
// the program. The user's state comes back through the exit-time list, at
// the end of the program and at the fatal stop.
uint8_t breakWhileIn = 0xFF;
int keysAfterCall = -1;

int16_t ctrlCUnderTheHooks(bool fatalStop) {
    detectVideo();
    installHooks(&boxScheme);
    breakWhileIn = dosGetBreak();
    vpc::pressKey(KEY_CTRL_C);
    dosGetDrive();
    keysAfterCall = vpc::keyCount();
    if (fatalStop) {
        // No room in the static pool for a window's record.
        poolAlloc(int16_t(STATIC_POOL_SIZE - sizeof(Window) + 1));
        wopen(5, 5, 5, 30, 0x4F, WIN_STATIC);
    }
    return 9;
}

TEST(HooksBreakState, OffWhileInAndGivenBackOnEveryWayOut) {
    const struct {
        bool breakOn;
        bool fatalStop;
        int status;
    } cases[] = {{false, false, 9}, {true, false, 9}, {true, true, 255}, {false, true, 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.breakOn ? "on" : "off") + (c.fatalStop ? ", fatal stop" : ""));
        harness::Options o;
        o.breakOn = c.breakOn;
        harness::Machine m(o);
        InterruptHandler dosCtrlC = m.run([] { return dosGetVector(0x23); });
        breakWhileIn = 0xFF;
        keysAfterCall = -1;
        int status = m.runProgram(c.fatalStop ? [] { return ctrlCUnderTheHooks(true); }
                                              : [] { return ctrlCUnderTheHooks(false); });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(breakWhileIn, 0);
        EXPECT_EQ(keysAfterCall, 1) << "the Ctrl-C stays a key";
        EXPECT_EQ(m.row(25), std::string(80, ' ')) << "no ^C echoed";
        EXPECT_EQ(m.run([] { return dosGetBreak(); }), c.breakOn ? 1 : 0);
        EXPECT_EQ(m.run([] { return dosGetVector(0x23); }), dosCtrlC);
    }
}

} // namespace
