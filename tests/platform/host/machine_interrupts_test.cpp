// Interrupts of the virtual PC: a handler is never entered again while it
// runs, even when it opens interrupts and its interrupt comes again; and
// the vectors DOS starts with: a critical error that no program handles
// fails its call, a Ctrl-C that none handles ends the program with 255.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/api/bios.h"
#include "platform/api/dos.h"
#include "platform/dosfs/drives.h"
#include "platform/host/vpc.h"
#include "tests/support/harness.h"

namespace {

int depth = 0, deepest = 0, entries = 0;

// A Ctrl-Break handler that opens interrupts while another Ctrl-Break is
// pressed.
void nestingBreak(Regs *) {
    entries++;
    deepest = ++depth > deepest ? depth : deepest;
    if (entries == 1) vpc::pressCtrlBreak();
    enableInterrupts();
    (void)peekByte(0, 0); // a delivery point
    disableInterrupts();
    depth--;
}

TEST(Interrupts, AHandlerIsNotEnteredAgainWhileItRuns) {
    harness::Machine m;
    depth = deepest = entries = 0;
    dosSetVector(0x1B, nestingBreak);
    vpc::pressCtrlBreak();
    (void)peekByte(0, 0);
    EXPECT_GE(entries, 1);
    EXPECT_EQ(deepest, 1) << "a Ctrl-Break entered its handler while it ran";
}

TEST(Interrupts, DosDefaultsFailACriticalErrorAndEndOnCtrlC) {
    std::string dir = harness::makeTempDir("vectors");
    std::string error;
    ASSERT_TRUE(vpc::mapDrive('E', dir + "/none", vpc::DriveKind::CdRom, &error)) << error;
    harness::Machine m({.breakOn = true});
    uint16_t h;
    EXPECT_EQ(dosOpen("E:\\F.TXT", 0, &h), DOSERR_FAIL_ON_INT24) << "no disc, nobody to ask";
    vpc::pressKey(0x2E03); // Ctrl-C
    EXPECT_EQ(m.runProgram([]() -> int16_t {
        (void)dosGetDrive(); // takes the Ctrl-C
        return 0;
    }),
              255);
    vpc::unmapAllDrives();
    std::filesystem::remove_all(dir);
}

} // namespace
