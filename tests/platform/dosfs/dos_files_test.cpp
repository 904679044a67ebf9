// Files by handle: the handle table and its bounds, access modes,
// creating over existing entries, deleting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dosfs/long_transfers.h"
#include "tests/platform/dosfs/dos_fixture.h"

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

// A create over an existing name makes a new file in its place: another
// name of the old one, a hard link planted from outside the drive, keeps
// what it held. The host name keeps its spelling.
TEST_F(DosFiles, CreateOverAHardLinkLeavesTheOtherNameAlone) {
    const std::string outside = root_ + "/outside.dat";
    writeHost(outside, "outside");
    writeHost(c_ + "/lower.txt", "lower");
    ASSERT_EQ(link(outside.c_str(), (c_ + "/LINKED.DAT").c_str()), 0);
    for (const char *name : {"LINKED.DAT", "LOWER.TXT"}) {
        uint16_t h, done;
        ASSERT_EQ(dosCreate(name, 0, &h), 0) << name;
        EXPECT_EQ(dosWrite(h, "copied", 6, &done), 0);
        EXPECT_EQ(dosClose(h), 0);
    }
    EXPECT_EQ(readHost(outside), "outside");
    EXPECT_EQ(readHost(c_ + "/LINKED.DAT"), "copied");
    EXPECT_EQ(readHost(c_ + "/lower.txt"), "copied");
    EXPECT_FALSE(fs::exists(c_ + "/LOWER.TXT"));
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
// disk a short write, a disk error its critical error. A read past the
// file's end takes one host read for the bytes and one that finds nothing
// more, the end of every file.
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
    EXPECT_EQ(hostReadCalls() - readsBefore, 3); // the bytes, the end, the look before
    EXPECT_EQ(done, size);
    EXPECT_EQ(critical_.calls.size(), 1u);
    back.resize(done);
    EXPECT_TRUE(back == data);
    EXPECT_EQ(dosReadLong(h, back.data(), size, &done), 0);
    EXPECT_EQ(done, 0u);
    dosClose(h);
}

// Out of host descriptors, a create over an existing file fails with too
// many open files and leaves the file as it was, as does an open; once
// descriptors are free again, both work. The directory is used often
// enough first for its names to be kept and itself held, so that nothing
// but the new file needs a descriptor.
TEST_F(DosFiles, OutOfDescriptorsACreateLeavesTheOldFile) {
    fs::create_directories(c_ + "/KELD");
    writeHost(c_ + "/KELD/OLD.TXT", "old");
    for (int i = 0; i < 3; i++) {
        uint16_t h;
        ASSERT_EQ(dosCreate("\\KELD\\NEW.TXT", 0, &h), 0);
        ASSERT_EQ(dosClose(h), 0);
    }
    struct rlimit was;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
    int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    struct rlimit none = {rlim_t(lowestFree), was.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    uint16_t h = 0;
    int16_t created = dosCreate("\\KELD\\OLD.TXT", 0, &h);
    int16_t opened = dosOpen("\\KELD\\OLD.TXT", 0, &h);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &was), 0);
    EXPECT_EQ(created, DOSERR_TOO_MANY_OPEN);
    EXPECT_EQ(opened, DOSERR_TOO_MANY_OPEN);
    EXPECT_EQ(readHost(c_ + "/KELD/OLD.TXT"), "old");
    ASSERT_EQ(dosCreate("\\KELD\\OLD.TXT", 0, &h), 0);
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_EQ(readHost(c_ + "/KELD/OLD.TXT"), "");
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

namespace {

// Disk bytes the host file holds.
long long diskBytes(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_blocks * 512 : -1;
}

} // namespace

// A file created while another is open and not yet read is likely its
// copy: its space is reserved beyond its end, so its size stays 0, and
// what is not written is given back at close. A source already read
// reserves nothing, nor does one too small to be written in pieces.
TEST_F(DosFiles, ACopysSpaceIsReservedAndWhatIsNotWrittenGivenBack) {
    const std::string probe = c_ + "/PROBE";
    int fd = open(probe.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    int refused = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0 ? 0 : errno;
    close(fd);
    unlink(probe.c_str());
    if (refused) GTEST_SKIP() << "this file system reserves no space: " << strerror(refused);

    const uint32_t big = 4 << 20;
    writeHost(c_ + "/SRC.BIN", dos_test::bytesOf(big, 3));
    writeHost(c_ + "/SMALL.BIN", dos_test::bytesOf(1000, 3));
    struct Case {
        const char *source;
        bool readFirst;
        long long reservedAtLeast, reservedAtMost; // disk bytes of the new, empty file
    } cases[] = {
        {"SRC.BIN", false, big, 2LL * big},
        {"SRC.BIN", true, 0, 0},
        {"SMALL.BIN", false, 0, 0},
    };
    // One source reserves space for one copy.
    {
        uint16_t in, first, second;
        ASSERT_EQ(dosOpen("SRC.BIN", 0, &in), 0);
        ASSERT_EQ(dosCreate("FIRST.BIN", 0, &first), 0);
        ASSERT_EQ(dosCreate("SECOND.BIN", 0, &second), 0);
        EXPECT_GE(diskBytes(c_ + "/FIRST.BIN"), big);
        EXPECT_EQ(diskBytes(c_ + "/SECOND.BIN"), 0);
        EXPECT_EQ(dosClose(second), 0);
        EXPECT_EQ(dosClose(first), 0);
        EXPECT_EQ(dosClose(in), 0);
        EXPECT_EQ(diskBytes(c_ + "/FIRST.BIN"), 0) << "the reserve was not given back";
    }
    for (const Case &k : cases) {
        uint16_t in, out, done = 0;
        char byte;
        ASSERT_EQ(dosOpen(k.source, 0, &in), 0);
        if (k.readFirst) {
            ASSERT_EQ(dosRead(in, &byte, 1, &done), 0);
        }
        ASSERT_EQ(dosCreate("DST.BIN", 0, &out), 0);
        long long reserved = diskBytes(c_ + "/DST.BIN");
        EXPECT_GE(reserved, k.reservedAtLeast) << k.source << " read first " << k.readFirst;
        EXPECT_LE(reserved, k.reservedAtMost) << k.source << " read first " << k.readFirst;
        EXPECT_EQ(fs::file_size(c_ + "/DST.BIN"), 0u);
        ASSERT_EQ(dosWrite(out, "written", 7, &done), 0);
        EXPECT_EQ(dosClose(out), 0);
        EXPECT_EQ(dosClose(in), 0);
        EXPECT_EQ(readHost(c_ + "/DST.BIN"), "written");
        EXPECT_LE(diskBytes(c_ + "/DST.BIN"), 64 * 1024) << "the reserve was not given back";
    }
}

// A copy of a large file has its space reserved a step (16 MiB) at a time,
// never more than one step beyond what is written, however large the
// source; what was reserved and not written is given back at close.
TEST_F(DosFiles, AReserveRunsAtMostOneStepAheadOfTheWrites) {
    const long long step = 16 << 20;
    writeHost(c_ + "/HUGE.BIN", "");
    fs::resize_file(c_ + "/HUGE.BIN", uintmax_t(1) << 30);
    uint16_t in, out;
    ASSERT_EQ(dosOpen("HUGE.BIN", 0, &in), 0);
    ASSERT_EQ(dosCreate("COPY.BIN", 0, &out), 0);
    long long reserved = diskBytes(c_ + "/COPY.BIN");
    if (reserved == 0) GTEST_SKIP() << "this file system reserves no space";
    EXPECT_GE(reserved, step);
    EXPECT_LE(reserved, step + 64 * 1024);
    std::string chunk = dos_test::bytesOf(3 << 20, 4);
    long long written = 0;
    for (int i = 0; i < 12; i++) {
        uint32_t done = 0;
        ASSERT_EQ(dosWriteLong(out, chunk.data(), uint32_t(chunk.size()), &done), 0);
        written += done;
        long long held = diskBytes(c_ + "/COPY.BIN");
        EXPECT_GE(held, written) << "after " << written;
        EXPECT_LE(held, written + step + 64 * 1024) << "after " << written;
    }
    EXPECT_GE(diskBytes(c_ + "/COPY.BIN"), written + step / 2) << "the reserve stopped";
    EXPECT_EQ(dosClose(out), 0);
    EXPECT_EQ(dosClose(in), 0);
    EXPECT_LE(diskBytes(c_ + "/COPY.BIN"), written + 64 * 1024);
}
