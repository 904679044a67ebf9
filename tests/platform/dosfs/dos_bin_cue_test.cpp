// CD-ROM drives over BIN/CUE images: the DOS calls see the disc the ISO
// shows, and damage in the image (a BIN missing or cut short) is a read
// fault with Retry and Abort: Abort fails the call, Retry once the BIN is
// whole again reads the file whole, and no read is ever short.
#include <gtest/gtest.h>

#include <string>

#include "platform/dosfs/long_transfers.h"
#include "tests/platform/dosfs/dos_fixture.h"
#include "tests/platform/iso/iso_fixture.h"
#include "tests/support/bin_cue_builder.h"

namespace {

using dos_test::DosTest;
namespace fs = std::filesystem;

const uint8_t RETRY = 1, FAIL = 3;
const uint16_t READ_FAULT = 11;

class BinCueDrive : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        tree_ = root_ + "/tree";
        iso_test::writeSampleFiles(tree_ + "/KELDINST");
        std::string iso = root_ + "/cd.iso";
        std::string error;
        ASSERT_TRUE(iso_test::buildImage(tree_, iso, {}, &error)) << error;
        cue_ =
            iso_test::writeBinCue(iso, root_ + "/disc", {iso_test::SectorFormat::Mode2Form1, true});
        bin_ = root_ + "/disc.bin";
        whole_ = readHost(bin_);
        // Ten sectors before the end of BIG.BIN's data.
        std::string bytes = readHost(iso);
        size_t big = iso_test::recordOffset(bytes, "BIG.BIN;1");
        ASSERT_NE(big, std::string::npos);
        insideBig_ = iso_test::getLe32(bytes, big + 2) + (70001 + 2047) / 2048 - 10;
        map('C', vpc::DriveKind::FixedDisk);
        ASSERT_TRUE(vpc::mapDrive('E', cue_, vpc::DriveKind::CdRom, &error)) << error;
        hookCriticalErrors();
    }
    // BIG.BIN read whole through one long read: its bytes, or "" with the
    // error in *err.
    std::string readBig(int16_t *err) {
        uint16_t h = 0;
        *err = dosOpen("E:\\KELDINST\\BIG.BIN", 0, &h);
        if (*err) return "";
        std::string buf(80000, '\0');
        uint32_t done = 0;
        *err = dosReadLong(h, buf.data(), uint32_t(buf.size()), &done);
        dosClose(h);
        buf.resize(done);
        return buf;
    }
    void expectReadFaults(size_t n) {
        ASSERT_EQ(critical_.calls.size(), n);
        for (const Regs &r : critical_.calls) {
            EXPECT_EQ(r.h.al, 4) << "drive E";
            EXPECT_EQ(r.h.ah & 0x01, 0) << "a read";
            EXPECT_EQ(r.x.di, READ_FAULT);
        }
    }
    std::string tree_, cue_, bin_, whole_;
    uint32_t insideBig_ = 0;
};

TEST_F(BinCueDrive, ShowsAndReadsTheDisc) {
    FindRecord rec;
    ASSERT_EQ(dosFindFirst("E:\\KELDINST\\*.BIN", 0, &rec), 0);
    EXPECT_STREQ(rec.name, "BIG.BIN");
    EXPECT_EQ(rec.attributes, ATTR_READONLY);
    int16_t err = -1;
    EXPECT_TRUE(readBig(&err) == readHost(tree_ + "/KELDINST/BIG.BIN"));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(dos_test::readDos("E:\\KELDINST\\SUB\\INNER.TXT"), "inner\r\n");
    uint16_t h = 0;
    critical_.answers = {FAIL};
    EXPECT_EQ(dosCreate("E:\\NEW.TXT", 0, &h), DOSERR_FAIL_ON_INT24);
    EXPECT_EQ(critical_.calls.at(0).x.di, 0) << "write-protected";
}

// Each case: the damage done before the drive is mapped, the answers
// given to the read faults (the BIN put back whole at the first), and what
// the find and the read then end in.
TEST_F(BinCueDrive, DamageIsAReadFault) {
    const struct {
        const char *name;
        std::function<void()> damage;
        std::deque<uint8_t> answers;
        bool putBack;
        int16_t find, read; // -1: not reached
        size_t faults;
    } cases[] = {
        // A file open on an image whose BIN then changes reads no more, as
        // on an ISO rewritten: Retry meets the fault again.
        {"BIN cut inside BIG.BIN, Abort",
         [&] { fs::resize_file(bin_, uint64_t(insideBig_) * iso_test::RAW_SECTOR); },
         {FAIL},
         false,
         0,
         DOSERR_FAIL_ON_INT24,
         1},
        {"BIN cut inside BIG.BIN, Retry then Abort",
         [&] { fs::resize_file(bin_, uint64_t(insideBig_) * iso_test::RAW_SECTOR); },
         {RETRY, FAIL},
         false,
         0,
         DOSERR_FAIL_ON_INT24,
         2},
        {"BIN missing, Abort",
         [&] { fs::remove(bin_); },
         {FAIL},
         false,
         DOSERR_FAIL_ON_INT24,
         -1,
         1},
        {"BIN missing, Retry once it is back", [&] { fs::remove(bin_); }, {RETRY}, true, 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeHost(bin_, whole_);
        c.damage();
        vpc::unmapAllDrives();
        map('C', vpc::DriveKind::FixedDisk, false, "C");
        std::string error;
        ASSERT_TRUE(vpc::mapDrive('E', cue_, vpc::DriveKind::CdRom, &error)) << error;
        critical_.calls.clear();
        critical_.answers = c.answers;
        critical_.onCall = [&](int call) {
            if (c.putBack && call == 1) writeHost(bin_, whole_);
        };
        FindRecord rec;
        int16_t find = dosFindFirst("E:\\KELDINST\\BIG.BIN", 0, &rec);
        int16_t read = -1;
        std::string data = find ? "" : readBig(&read);
        critical_.onCall = nullptr;
        expectReadFaults(c.faults);
        EXPECT_EQ(find, c.find);
        EXPECT_EQ(read, c.read);
        if (read == 0)
            EXPECT_TRUE(data == readHost(tree_ + "/KELDINST/BIG.BIN")) << "read whole";
        else
            EXPECT_EQ(data.size(), 0u) << "no short read";
    }
}

} // namespace

namespace {

// A real drive goes through the same sector source as BIN/CUE images,
// through libcdio's device driver: a device that answers no question of a
// CD-ROM drive is refused when mapped, with the reason.
TEST(DriveMapping, ADeviceThatIsNoCdRomDriveIsRefused) {
    std::string error;
    EXPECT_FALSE(vpc::mapDrive('E', "/dev/null", vpc::DriveKind::CdRom, &error));
    EXPECT_EQ(error, "/dev/null: not a directory, a CD image or a CD-ROM drive");
    vpc::unmapAllDrives();
}

// The disc in a real drive, unmounted: where this machine has one that
// may be read. It is either no disc (not ready) or a disc whose root
// lists.
TEST(DriveMapping, ARealDriveReadsWithoutMounting) {
    const char *device = nullptr;
    for (const char *d : {"/dev/sr0", "/dev/cdrom"})
        if (access(d, R_OK) == 0) {
            device = d;
            break;
        }
    if (!device) GTEST_SKIP() << "no CD-ROM drive this user may read (/dev/sr0, /dev/cdrom)";
    std::string error;
    ASSERT_TRUE(vpc::mapDrive('E', device, vpc::DriveKind::CdRom, &error)) << error;
    harness::Machine machine;
    FindRecord rec;
    int16_t err = dosFindFirst("E:\\*.*", ATTR_DIRECTORY, &rec);
    // No handler for 24h: a drive without a disc fails the call at once.
    EXPECT_TRUE(err == 0 || err == DOSERR_NO_MORE_FILES || err == DOSERR_FAIL_ON_INT24) << err;
    vpc::unmapAllDrives();
}

} // namespace
