// Files by handle: the handle table and its bounds, access modes,
// creating over existing entries, deleting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/long_transfers.h"
#include "tests/platform/dos_fixture.h"

namespace {

using dos_test::DosTest;
namespace fs = std::filesystem;

class DosFiles : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', vpc::DriveKind::FixedDisk);
        writeHost(c_ + "/A.TXT", "alpha");
        machine();
    }
    std::string c_;
};

TEST_F(DosFiles, HandlesAreBoundedAndCheckedEverywhere) {
    std::vector<uint16_t> open;
    uint16_t h;
    int16_t r;
    while ((r = dosOpen("A.TXT", 0, &h)) == 0)
        open.push_back(h);
    EXPECT_EQ(r, DOSERR_TOO_MANY_OPEN);
    EXPECT_EQ(open.size(), 15u); // 20 handles, 5 of them the standard devices
    EXPECT_EQ(dosCreate("NEW.TXT", 0, &h), DOSERR_TOO_MANY_OPEN);
    EXPECT_FALSE(fs::exists(c_ + "/NEW.TXT")) << "nothing is created without a handle";
    for (uint16_t x : open) {
        EXPECT_GE(x, 5);
        EXPECT_LT(x, 20);
        EXPECT_EQ(dosClose(x), 0);
    }
    char buf[4];
    uint16_t done = 99;
    for (uint16_t bad : {uint16_t(0), uint16_t(4), open.front(), uint16_t(20), uint16_t(0xFFFF)}) {
        EXPECT_EQ(dosRead(bad, buf, 4, &done), DOSERR_INVALID_HANDLE) << bad;
        EXPECT_EQ(done, 0);
        EXPECT_EQ(dosWrite(bad, buf, 4, &done), DOSERR_INVALID_HANDLE) << bad;
        EXPECT_EQ(dosClose(bad), DOSERR_INVALID_HANDLE) << bad;
    }
}

TEST_F(DosFiles, AccessModes) {
    uint16_t h, done;
    char buf[8];
    ASSERT_EQ(dosOpen("A.TXT", 0, &h), 0);
    EXPECT_EQ(dosWrite(h, "x", 1, &done), DOSERR_ACCESS_DENIED);
    dosClose(h);
    ASSERT_EQ(dosOpen("A.TXT", 1, &h), 0);
    EXPECT_EQ(dosRead(h, buf, 1, &done), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(dosWrite(h, "AL", 2, &done), 0);
    dosClose(h);
    ASSERT_EQ(dosOpen("A.TXT", 2, &h), 0);
    EXPECT_EQ(dosRead(h, buf, 2, &done), 0);
    EXPECT_EQ(std::string(buf, done), "AL");
    EXPECT_EQ(dosWrite(h, "", 0, &done), 0); // no bytes: the file ends here
    dosClose(h);
    EXPECT_EQ(readHost(c_ + "/A.TXT"), "AL");
    EXPECT_EQ(dosOpen("A.TXT", 3, &h), 0x0C);
    EXPECT_EQ(dosOpen("NOSUCH.TXT", 0, &h), DOSERR_FILE_NOT_FOUND);
    EXPECT_EQ(dosOpen("\\NODIR\\A.TXT", 0, &h), DOSERR_PATH_NOT_FOUND);
    fs::create_directories(c_ + "/DIR");
    EXPECT_EQ(dosOpen("DIR", 0, &h), DOSERR_ACCESS_DENIED);
}

TEST_F(DosFiles, CreateEmptiesOrRefuses) {
    uint16_t h, done;
    ASSERT_EQ(dosCreate("a.txt", 0, &h), 0);
    EXPECT_EQ(dosWrite(h, "new", 3, &done), 0);
    dosClose(h);
    EXPECT_EQ(readHost(c_ + "/A.TXT"), "new");
    EXPECT_FALSE(fs::exists(c_ + "/a.txt")) << "the existing host file is reused";

    writeHost(c_ + "/RO.TXT", "keep");
    fs::permissions(c_ + "/RO.TXT", fs::perms::owner_read);
    EXPECT_EQ(dosCreate("RO.TXT", 0, &h), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(dosOpen("RO.TXT", 1, &h), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(dosDelete("RO.TXT"), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(readHost(c_ + "/RO.TXT"), "keep");

    fs::create_directories(c_ + "/DIR");
    EXPECT_EQ(dosCreate("DIR", 0, &h), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(dosCreate("BAD NAME", 0, &h), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(dosCreate("DIR\\", 0, &h), DOSERR_PATH_NOT_FOUND);
    // Directories and volume labels are not made by a create.
    for (uint16_t attr : {uint16_t(ATTR_DIRECTORY), uint16_t(ATTR_VOLUME),
                          uint16_t(ATTR_DIRECTORY | ATTR_READONLY)}) {
        EXPECT_EQ(dosCreate("NEWDIR", attr, &h), DOSERR_ACCESS_DENIED) << attr;
        EXPECT_FALSE(fs::exists(c_ + "/NEWDIR")) << attr;
    }

    // A read-only new file: still writable through its handle.
    ASSERT_EQ(dosCreate("MADE.RO", ATTR_READONLY, &h), 0);
    EXPECT_EQ(dosWrite(h, "x", 1, &done), 0);
    dosClose(h);
    FindRecord rec;
    ASSERT_EQ(dosFindFirst("MADE.RO", 0, &rec), 0);
    EXPECT_EQ(rec.attributes, ATTR_READONLY);
}

TEST_F(DosFiles, Delete) {
    EXPECT_EQ(dosDelete("a.txt"), 0);
    EXPECT_FALSE(fs::exists(c_ + "/A.TXT"));
    EXPECT_EQ(dosDelete("A.TXT"), DOSERR_FILE_NOT_FOUND);
    fs::create_directories(c_ + "/DIR");
    EXPECT_EQ(dosDelete("DIR"), DOSERR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_directory(c_ + "/DIR"));
    EXPECT_EQ(dosDelete("*.*"), DOSERR_FILE_NOT_FOUND);
}

// Read calls this process has made before this one, as the kernel counts
// them: /proc/self/io read whole by one read call.
long hostReadCalls() {
    char text[1024] = {};
    int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    const char *at = n > 0 ? std::strstr(text, "syscr: ") : nullptr;
    return at ? std::atol(at + 7) : -1;
}

// The long transfers move more than one DOS call can in one call, with the
// same counts and failures: the end of the file gives a short count, a full
// disk a short write, a disk error its critical error. A read that comes up
// short ends at the file's end, without a host read to find nothing more.
TEST_F(DosFiles, LongTransfersMoveEverythingInOneCall) {
    hookCriticalErrors();
    const uint32_t size = 3 * 1024 * 1024 + 7;
    std::string data = dos_test::bytesOf(size, 9);
    uint16_t h;
    uint32_t done = 0;
    ASSERT_EQ(dosCreate("BIG.BIN", 0, &h), 0);
    ASSERT_EQ(dosWriteLong(h, data.data(), size, &done), 0);
    EXPECT_EQ(done, size);
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Write, 1, vpc::FaultKind::DiskFull));
    EXPECT_EQ(dosWriteLong(h, data.data(), size, &done), 0);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_TRUE(readHost(c_ + "/BIG.BIN") == data);

    std::string back(size + 100, '\0');
    ASSERT_EQ(dosOpen("BIG.BIN", 0, &h), 0);
    ASSERT_TRUE(vpc::injectFault(vpc::FaultOp::Read, 1, vpc::FaultKind::ReadError));
    critical_.answers = {1}; // Retry
    long readsBefore = hostReadCalls();
    ASSERT_EQ(dosReadLong(h, back.data(), uint32_t(back.size()), &done), 0);
    EXPECT_EQ(hostReadCalls() - readsBefore, 2); // this read and the look before
    EXPECT_EQ(done, size);
    EXPECT_EQ(critical_.calls.size(), 1u);
    back.resize(done);
    EXPECT_TRUE(back == data);
    EXPECT_EQ(dosReadLong(h, back.data(), size, &done), 0);
    EXPECT_EQ(done, 0u);
    dosClose(h);
}

TEST_F(DosFiles, ResetClosesEveryFile) {
    uint16_t h;
    ASSERT_EQ(dosOpen("A.TXT", 0, &h), 0);
    vpc::dosServiceReset();
    char buf[4];
    uint16_t done;
    EXPECT_EQ(dosRead(h, buf, 4, &done), DOSERR_INVALID_HANDLE);
}

} // namespace
