// Real host conditions under the DOS service: a full file system gives
// short writes, a read-only one write protection, and a read-only
// directory serves as a CD-ROM; a procfs file, whose size shows as 0, is
// read whole. The mounts need root; without it (or when mounting is
// refused) those tests are skipped.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/api/runtime.h"
#include "platform/host/long_transfers.h"
#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::bytesOf;
using dos_test::DosTest;
using dos_test::inMountNamespace;
using dos_test::readDos;
namespace fs = std::filesystem;

class RealFileSystem : public DosTest {
  protected:
    void TearDown() override {
        machine_.reset();
        vpc::unmapAllDrives();
        if (mounted_) umount2(mount_.c_str(), MNT_DETACH);
        DosTest::TearDown();
    }
    // Mounts a tmpfs of 64 KiB at <tmp>/<name>; false (with *why) when it
    // cannot be done here.
    bool mountSmall(const std::string &name, std::string *why) {
        if (geteuid() != 0) {
            *why = "mounting needs root";
            return false;
        }
        mount_ = root_ + "/" + name;
        fs::create_directories(mount_);
        if (mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=64k") != 0) {
            *why = std::string("mount -t tmpfs refused: ") + std::strerror(errno);
            return false;
        }
        mounted_ = true;
        return true;
    }
    bool remountReadOnly(std::string *why) {
        if (mount("tmpfs", mount_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") != 0) {
            *why = std::string("read-only remount refused: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    // Mounts a new ext4 file system of sizeMiB on a loop device at
    // <tmp>/<name>; false (with *why) when it cannot be done here.
    bool mountExt4(const std::string &name, int sizeMiB, std::string *why) {
        if (geteuid() != 0) {
            *why = "mounting needs root";
            return false;
        }
        std::string image = root_ + "/" + name + ".img";
        mount_ = root_ + "/" + name;
        fs::create_directories(mount_);
        writeHost(image, "");
        fs::resize_file(image, uintmax_t(sizeMiB) << 20);
        if (std::system(("mkfs.ext4 -q -F " + image + " >/dev/null 2>&1").c_str()) != 0) {
            *why = "mkfs.ext4 failed or is not installed";
            return false;
        }
        if (std::system(("mount -o loop " + image + " " + mount_ + " >/dev/null 2>&1").c_str()) !=
            0) {
            *why = "mount -o loop refused (no loop devices here?)";
            return false;
        }
        mounted_ = true;
        return true;
    }
    std::string mount_;
    bool mounted_ = false;
};

long long diskBytes(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_blocks * 512 : -1;
}

// A copy's space is reserved a step (16 MiB) at a time on ext4; on a disk
// of about 20 MiB free the second step does not fit. What that failed
// reservation took is given back at once: the file holds no more disk
// space than what is written, and the writes go on until the disk is full.
TEST_F(RealFileSystem, AReservationTheDiskHasNoRoomForIsNotKept) {
    std::string why;
    if (!mountExt4("ext4", 24, &why)) GTEST_SKIP() << why;
    ASSERT_TRUE(vpc::mapDrive('C', mount_, vpc::DriveKind::FixedDisk, &why)) << why;
    std::string d = map('D', vpc::DriveKind::FixedDisk);
    writeHost(d + "/SRC.BIN", "");
    fs::resize_file(d + "/SRC.BIN", 40u << 20);
    hookCriticalErrors();
    const std::string target = mount_ + "/DST.BIN";
    uint16_t in, out;
    ASSERT_EQ(dosOpen("D:\\SRC.BIN", 0, &in), 0);
    ASSERT_EQ(dosCreate("C:\\DST.BIN", 0, &out), 0);
    EXPECT_GE(diskBytes(target), 16 << 20) << "the first step was not reserved";
    std::string chunk = bytesOf(1 << 20, 3);
    uint32_t total = 0, done = 0;
    do {
        ASSERT_EQ(dosWriteLong(out, chunk.data(), uint32_t(chunk.size()), &done), 0);
        total += done;
        if (total >= 8u << 20) {
            ASSERT_LE(diskBytes(target), (long long)total + 64 * 1024)
                << "a reservation kept after " << total << " bytes";
        }
    } while (done == chunk.size() && total < 40u << 20);
    EXPECT_LT(total, 24u << 20) << "the disk never filled";
    EXPECT_GT(total, 16u << 20) << "the writes met a full disk early";
    EXPECT_EQ(dosClose(out), 0);
    EXPECT_EQ(dosClose(in), 0);
    EXPECT_EQ(fs::file_size(target), total);
    EXPECT_TRUE(critical_.calls.empty());
}

TEST_F(RealFileSystem, AFullDiskGivesShortWritesAndNoCriticalError) {
    std::string why;
    if (!mountSmall("small", &why)) GTEST_SKIP() << why;
    ASSERT_TRUE(vpc::mapDrive('C', mount_, vpc::DriveKind::FixedDisk, &why)) << why;
    hookCriticalErrors();
    uint16_t h, done = 0;
    ASSERT_EQ(dosCreate("C:\\FILL.BIN", 0, &h), 0);
    std::string chunk = bytesOf(16384, 1);
    uint32_t total = 0;
    for (int i = 0; i < 16; i++) {
        ASSERT_EQ(dosWrite(h, chunk.data(), uint16_t(chunk.size()), &done), 0);
        total += done;
        if (done < chunk.size()) break;
    }
    EXPECT_LT(done, chunk.size()) << "the disk never filled";
    EXPECT_LE(total, 65536u);
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_EQ(fs::file_size(mount_ + "/FILL.BIN"), total);
    EXPECT_TRUE(critical_.calls.empty());

    // Through a stream, the short write shows at the close at the latest.
    EXPECT_EQ(removeFile("C:\\FILL.BIN"), 0);
    Stream *out = streamOpen("C:\\BIG.BIN", "wb");
    ASSERT_NE(out, nullptr);
    std::string data = bytesOf(200000, 2);
    streamWrite(data.data(), 1, data.size(), out);
    EXPECT_EQ(streamClose(out), -1);
    EXPECT_TRUE(critical_.calls.empty());
}

TEST_F(RealFileSystem, AReadOnlyFileSystemIsWriteProtected) {
    std::string why;
    if (!mountSmall("ro", &why)) GTEST_SKIP() << why;
    writeHost(mount_ + "/OLD.TXT", "old");
    if (!remountReadOnly(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(vpc::mapDrive('D', mount_, vpc::DriveKind::FixedDisk, &why)) << why;
    hookCriticalErrors();
    uint16_t h;
    EXPECT_EQ(dosCreate("D:\\NEW.TXT", 0, &h), DOSERR_FAIL_ON_INT24);
    EXPECT_EQ(dosMakeDir("D:\\NEWDIR"), DOSERR_FAIL_ON_INT24);
    EXPECT_EQ(dosDelete("D:\\OLD.TXT"), DOSERR_FAIL_ON_INT24);
    ASSERT_EQ(critical_.calls.size(), 3u);
    for (const Regs &r : critical_.calls) {
        EXPECT_EQ(r.x.di, 0) << "write protected";
        EXPECT_EQ(r.h.al, 3);
        EXPECT_EQ(r.h.ah & 0x01, 1);
    }
    ASSERT_EQ(dosOpen("D:\\OLD.TXT", 0, &h), 0);
    char buf[8];
    uint16_t done;
    EXPECT_EQ(dosRead(h, buf, sizeof buf, &done), 0);
    EXPECT_EQ(std::string(buf, done), "old");
    dosClose(h);
}

// A read-only host directory makes a CD-ROM: copying from it works.
TEST_F(RealFileSystem, AReadOnlyDirectoryAsCdRom) {
    std::string e = map('E', vpc::DriveKind::CdRom);
    std::string c = map('C', vpc::DriveKind::FixedDisk);
    std::string data = bytesOf(70000, 9);
    writeHost(e + "/KELDINST/GAME.DAT", data);
    fs::permissions(e + "/KELDINST/GAME.DAT", fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(e + "/KELDINST", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(e, fs::perms::owner_read | fs::perms::owner_exec);
    hookCriticalErrors();
    Stream *in = streamOpen("E:\\KELDINST\\GAME.DAT", "rb");
    ASSERT_NE(in, nullptr);
    Stream *out = streamOpen("C:\\GAME.DAT", "wb");
    ASSERT_NE(out, nullptr);
    std::string buf(10240, '\0');
    size_t n;
    while ((n = streamRead(&buf[0], 1, buf.size(), in)) > 0)
        streamWrite(buf.data(), 1, n, out);
    EXPECT_EQ(streamError(in), 0);
    EXPECT_EQ(streamClose(in), 0);
    EXPECT_EQ(streamClose(out), 0);
    EXPECT_TRUE(readHost(c + "/GAME.DAT") == data);
    FindRecord rec;
    ASSERT_EQ(dosFindFirst("E:\\KELDINST\\*.*", 0, &rec), 0);
    EXPECT_EQ(rec.attributes, ATTR_READONLY);
    EXPECT_TRUE(critical_.calls.empty());
}

// Every tmpfs root is inode 1: a second one mounted at a CD-ROM's path
// after the first was lazily unmounted (and so lives on while the drive
// holds it) is another disc all the same, known by its device. In a child
// with a mount namespace of its own; skipped where mounts cannot be made.
TEST_F(RealFileSystem, ASecondMountWithTheSameRootInodeIsAnotherDisc) {
    std::string cd = map('E', vpc::DriveKind::CdRom);
    hookCriticalErrors();
    int status = inMountNamespace([&] {
        auto disc = [&](const char *text) {
            if (mount("tmpfs", cd.c_str(), "tmpfs", 0, "size=64k") != 0) _exit(77);
            writeHost(cd + "/GAME.DAT", text);
        };
        disc("first disc");
        struct stat first;
        if (stat(cd.c_str(), &first) != 0) return 20;
        for (int i = 0; i < 12; i++)
            if (readDos("E:\\GAME.DAT") != "first disc") return 10;
        if (umount2(cd.c_str(), MNT_DETACH) != 0) return 21;
        disc("second disc");
        struct stat second;
        if (stat(cd.c_str(), &second) != 0) return 22;
        if (second.st_ino != first.st_ino || second.st_dev == first.st_dev) return 78;
        for (int i = 0; i < 2; i++)
            if (readDos("E:\\GAME.DAT") != "second disc") return 11;
        if (!critical_.calls.empty()) return 12;
        return 0;
    });
    ASSERT_GE(status, 0) << "ended by signal " << -status;
    if (status == 77) GTEST_SKIP() << "mounts need CAP_SYS_ADMIN here";
    if (status == 78) GTEST_SKIP() << "tmpfs roots here are not all one inode";
    EXPECT_EQ(status, 0) << "10: the first disc unread, 11: the second disc unseen, "
                            "12: a critical error, 2x: a host call failed";
}

// The whole of a DOS file as the streams read it: long reads of 64 KiB
// until one comes up short; the error, or 0.
int16_t readAllDos(const char *path, std::string *data) {
    uint16_t h = 0;
    int16_t err = dosOpen(path, 0, &h);
    if (err) return err;
    data->clear();
    std::string buf(65536, '\0');
    for (;;) {
        uint32_t done = 0;
        err = dosReadLong(h, buf.data(), uint32_t(buf.size()), &done);
        if (err) break;
        data->append(buf, 0, done);
        if (done < buf.size()) break;
    }
    dosClose(h);
    return err;
}

// The whole of a host file as cat reads it: until a read returns nothing.
std::string catHost(const std::string &path) {
    std::string data;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<" + std::string(std::strerror(errno)) + ">";
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        data.append(buf, size_t(n));
    close(fd);
    return data;
}

// A procfs file shows a size of 0 and is read a page at a time. One bound
// over a CD's file is read whole all the same: the mount table of this
// child's own mount namespace, made longer than four pages by mounts of
// its own and then left as it is. In a child with a mount namespace of its
// own; skipped where mounts cannot be made.
TEST_F(RealFileSystem, AProcFileOnACdIsReadWhole) {
    std::string cd = root_ + "/E";
    writeHost(cd + "/MOUNTS.DAT", "");
    std::string many = root_ + "/a-directory-with-a-long-name-to-make-each-line-of-the-table-long";
    int status = inMountNamespace([&] {
        for (int i = 0; catHost("/proc/self/mountinfo").size() <= 4 * 4096; i++) {
            std::string at = many + std::to_string(i);
            fs::create_directories(at);
            if (i == 400 || mount("tmpfs", at.c_str(), "tmpfs", 0, "size=4k") != 0) return 77;
        }
        std::string file = cd + "/MOUNTS.DAT";
        if (mount("/proc/self/mountinfo", file.c_str(), nullptr, MS_BIND, nullptr) != 0) return 77;
        struct stat st;
        if (stat(file.c_str(), &st) != 0 || st.st_size != 0) return 78;
        std::string want = catHost(file), got;
        if (want.size() <= 4 * 4096) return 20;
        // Mapped here: a directory opened before the namespace was made
        // would show the mounts of the one before.
        map('E', vpc::DriveKind::CdRom, false);
        hookCriticalErrors();
        if (readAllDos("E:\\MOUNTS.DAT", &got) != 0) return 10;
        if (got.size() != want.size()) {
            std::fprintf(stderr, "read %zu of %zu bytes\n", got.size(), want.size());
            return 11;
        }
        if (got != want) return 12;
        if (!critical_.calls.empty()) return 13;
        return 0;
    });
    ASSERT_GE(status, 0) << "ended by signal " << -status;
    if (status == 77) GTEST_SKIP() << "mounts need CAP_SYS_ADMIN here";
    if (status == 78) GTEST_SKIP() << "procfs files here show a size";
    EXPECT_EQ(status, 0) << "10: an error, 11: read short, 12: other bytes, 13: a critical "
                            "error, 20: the mount table too short";
}

// Without write permission on a hard disk's directory: access denied, an
// ordinary failure. Root passes every permission check, so only as a
// normal user.
TEST_F(RealFileSystem, PermissionDeniedIsAnOrdinaryFailure) {
    if (geteuid() == 0) GTEST_SKIP() << "root is never denied permission";
    std::string c = map('C', vpc::DriveKind::FixedDisk);
    fs::create_directories(c + "/LOCKED");
    fs::permissions(c + "/LOCKED", fs::perms::owner_read | fs::perms::owner_exec);
    hookCriticalErrors();
    uint16_t h;
    EXPECT_EQ(dosCreate("C:\\LOCKED\\NEW.TXT", 0, &h), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(dosMakeDir("C:\\LOCKED\\SUB"), DOSERR_ACCESS_DENIED);
    EXPECT_TRUE(critical_.calls.empty());
}

} // namespace
