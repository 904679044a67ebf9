// An image whose bytes change inside one read: on a FUSE file system
// whose first read past a point in a file's data rewrites the image (every
// byte from there on inverted), between the first and the last block that
// one read of the file takes. The read is a read fault, never bytes of
// two discs; the file opened again reads the image as it is now. Skipped,
// with the reason, where no FUSE file system can be mounted.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/dosfs/long_transfers.h"
#include "tests/platform/dosfs/dos_fixture.h"
#include "tests/support/iso_builder.h"
#include "tests/support/short_read_mount.h"

namespace {

using dos_test::bytesOf;
using dos_test::DosTest;
namespace fs = std::filesystem;

const uint8_t RETRY = 1, FAIL = 3;
const uint16_t READ_FAULT = 11;

class ImageRewritten : public DosTest {};

TEST_F(ImageRewritten, InsideOneReadIsAReadFault) {
    const std::string big = bytesOf(70001, 4);
    writeHost(root_ + "/tree/KELDINST/BIG.BIN", big);
    fs::create_directories(root_ + "/source");
    fs::create_directories(root_ + "/mnt");
    std::string image = root_ + "/source/cd.iso", error;
    ASSERT_TRUE(iso_test::buildImage(root_ + "/tree", image, iso_test::ImageOptions(), &error))
        << error;
    size_t at = readHost(image).find(big.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    // Past the file's first 20000 bytes, inside the first read of 64 KiB.
    const size_t change = at + 20000;
    {
        short_read::ShortReadMount mount(root_ + "/source", root_ + "/mnt", "attr_timeout=0", -1,
                                         nullptr, false, (long long)change);
        if (!mount.mounted()) GTEST_SKIP() << "no FUSE file system here: " << mount.why();
        ASSERT_TRUE(vpc::mapDrive('E', root_ + "/mnt/cd.iso", vpc::DriveKind::CdRom, &error))
            << error;
        hookCriticalErrors();
        uint16_t h = 0;
        ASSERT_EQ(dosOpen("E:\\KELDINST\\BIG.BIN", 0, &h), 0);
        critical_.answers = {RETRY, FAIL};
        std::string buf(65536, '\0');
        uint32_t done = 1;
        EXPECT_EQ(dosReadLong(h, buf.data(), uint32_t(buf.size()), &done), DOSERR_FAIL_ON_INT24);
        EXPECT_EQ(done, 0u);
        ASSERT_EQ(critical_.calls.size(), 2u) << "the read and its retry";
        EXPECT_EQ(critical_.calls[0].x.di, READ_FAULT);
        EXPECT_EQ(critical_.calls[1].x.di, READ_FAULT);
        EXPECT_EQ(dosClose(h), 0);
        std::string rewritten = readHost(image).substr(at, big.size());
        ASSERT_NE(rewritten, big) << "the image did not change";
        std::string whole;
        critical_.answers.clear();
        EXPECT_EQ(dos_test::readAllDos("E:\\KELDINST\\BIG.BIN", &whole), 0);
        EXPECT_TRUE(whole == rewritten) << "the file opened again is not the image as it is now";
        machine_.reset();
        vpc::unmapAllDrives();
    }
}

} // namespace
