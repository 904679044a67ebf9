// A key injected before the nth attempt of a call (as a user pressing it
// while the program works) is typed once, at that attempt, on whichever
// drive when none is named, or on the drive named alone.
#include <gtest/gtest.h>

#include "platform/host/vpc.h"
#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::DosTest;
using dos_test::readDos;

const uint16_t KEY_X = 0x2D78;

class InjectedKey : public DosTest {};

TEST_F(InjectedKey, IsTypedOnceAtItsAttempt) {
    const struct {
        char drive;  // as injected; 0 for any
        int typedAt; // the read of E: after which the key waits; 0: never
    } cases[] = {{0, 2}, {'E', 2}, {'C', 0}};
    writeHost(map('C', vpc::DriveKind::FixedDisk) + "/F.TXT", "c");
    writeHost(map('E', vpc::DriveKind::CdRom) + "/F.TXT", "e");
    machine();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drive ? std::string(1, c.drive) : "any drive");
        vpc::clearFaults();
        ASSERT_TRUE(c.drive ? vpc::injectKey(vpc::FaultOp::Read, 2, KEY_X, c.drive)
                            : vpc::injectKey(vpc::FaultOp::Read, 2, KEY_X));
        for (int read = 1; read <= 4; read++) {
            ASSERT_EQ(readDos("E:\\F.TXT"), "e");
            EXPECT_EQ(vpc::keyCount(), c.typedAt && read >= c.typedAt ? 1 : 0) << "read " << read;
        }
        while (vpc::keyCount() > 0) {
            Regs r{};
            biosInterrupt(0x16, &r); // takes the key
        }
    }
}

} // namespace
