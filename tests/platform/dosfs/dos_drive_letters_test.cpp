// Drive letters at both ends: A and Z are drives like any other, and the
// drive at power-on is the first hard disk even when a drive before it (a
// CD-ROM as A) is mapped; mapping drives again after an unmap selects it.
#include <gtest/gtest.h>

#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::DosTest;
using dos_test::readDos;

class DriveLetters : public DosTest {};

TEST_F(DriveLetters, AToZAndTheFirstHardDiskAtPowerOn) {
    writeHost(map('A', vpc::DriveKind::CdRom) + "/F.TXT", "on A");
    writeHost(map('C', vpc::DriveKind::FixedDisk) + "/F.TXT", "on C");
    writeHost(map('Z', vpc::DriveKind::FixedDisk) + "/F.TXT", "on Z");
    machine();
    EXPECT_EQ(dosGetDrive(), 2) << "the first hard disk, not A";
    for (const char *path : {"A:\\F.TXT", "C:\\F.TXT", "Z:\\F.TXT"})
        EXPECT_EQ(readDos(path), std::string("on ") + path[0]);
    EXPECT_EQ(dosSetDrive(25), 26) << "Z is the 26th letter";
    EXPECT_EQ(dosGetDrive(), 25);
    EXPECT_EQ(readDos("F.TXT"), "on Z");
    EXPECT_EQ(dosSetDrive(0), 26);
    EXPECT_EQ(dosGetDrive(), 0);
    char dir[64];
    EXPECT_EQ(dosGetCurrentDir(26, dir), 0);
    EXPECT_EQ(dosGetCurrentDir(27, dir), DOSERR_INVALID_DRIVE);
}

} // namespace

// Mapped while the machine runs and every drive was unmapped: the current
// drive is the start drive again as soon as there is one.
TEST_F(DriveLetters, MappingAfterAnUnmapSelectsTheStartDrive) {
    std::string c = map('C', vpc::DriveKind::FixedDisk);
    writeHost(c + "/F.TXT", "on C");
    machine();
    ASSERT_EQ(dosSetDrive(2), 5);
    vpc::unmapAllDrives();
    map('E', vpc::DriveKind::CdRom);
    std::string error;
    ASSERT_TRUE(vpc::mapDrive('C', c, vpc::DriveKind::FixedDisk, &error)) << error;
    EXPECT_EQ(dosGetDrive(), 2);
    EXPECT_EQ(readDos("F.TXT"), "on C");
}
