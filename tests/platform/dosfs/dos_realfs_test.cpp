// Real host conditions under the DOS service: a full file system gives
// short writes, a read-only one write protection, and a read-only
// directory serves as a CD-ROM; a procfs file, whose size shows as 0, is
// read whole; a file under another process's lease is waited for. The
// mounts need root; without it (or when mounting is refused) those tests
// are skipped.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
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
#include "platform/dosfs/long_transfers.h"
#include "tests/platform/dosfs/dos_fixture.h"
#include "tests/platform/iso/iso_fixture.h"

namespace {

using dos_test::bytesOf;
using dos_test::DosTest;
using dos_test::inMountNamespace;
using dos_test::readAllDos;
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
        // Mapped here: a directory opened before the namespace was made
        // would show the mounts of the one before.
        map('E', vpc::DriveKind::CdRom, false);
        hookCriticalErrors();
        // The kernel's table may change while it is read (a mount of a
        // test running beside this one going away): one read of three
        // that matches the table as cat read it just before is whole. A
        // read that ends at the size shown falls short every time.
        int verdict = 0;
        for (int attempt = 0; attempt < 3; attempt++) {
            std::string want = catHost(file), got;
            if (want.size() <= 4 * 4096) return 20;
            if (readAllDos("E:\\MOUNTS.DAT", &got) != 0) return 10;
            if (!critical_.calls.empty()) return 13;
            if (got == want) return 0;
            std::fprintf(stderr, "read %zu of %zu bytes\n", got.size(), want.size());
            verdict = got.size() != want.size() ? 11 : 12;
        }
        return verdict;
    });
    ASSERT_GE(status, 0) << "ended by signal " << -status;
    if (status == 77) GTEST_SKIP() << "mounts need CAP_SYS_ADMIN here";
    if (status == 78) GTEST_SKIP() << "procfs files here show a size";
    EXPECT_EQ(status, 0) << "10: an error, 11: read short, 12: other bytes, 13: a critical "
                            "error, 20: the mount table too short";
}

// A process holding a write lease on a file, as file servers hold them for
// their clients: another's open asks it to give the lease up (by SIGIO),
// and this one does so at once. In a child process, the lease's owner.
int leaseFd = -1, leaseTell = -1;
void giveUpLease(int) {
    int err = errno;
    fcntl(leaseFd, F_SETLEASE, F_UNLCK);
    (void)!write(leaseTell, "g", 1);
    errno = err;
}

class LeaseHolder {
  public:
    explicit LeaseHolder(const std::string &path) {
        int tell[2], stop[2];
        if (pipe2(tell, O_CLOEXEC) != 0 || pipe2(stop, O_CLOEXEC) != 0) {
            why_ = "no pipe";
            return;
        }
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(tell[0]);
            close(stop[1]);
            leaseTell = tell[1];
            struct sigaction sa = {};
            sa.sa_handler = giveUpLease;
            sa.sa_flags = SA_RESTART;
            sigaction(SIGIO, &sa, nullptr);
            leaseFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (leaseFd < 0 || fcntl(leaseFd, F_SETLEASE, F_WRLCK) != 0) {
                int err = errno;
                (void)!write(tell[1], &err, sizeof err);
                _exit(1);
            }
            (void)!write(tell[1], "held", 4);
            char c;
            while (read(stop[0], &c, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        close(tell[1]);
        close(stop[0]);
        tell_ = tell[0];
        stop_ = stop[1];
        char word[4] = {};
        if (read(tell_, word, 4) != 4) {
            why_ = "the lease holder ended";
        } else if (std::memcmp(word, "held", 4) != 0) {
            int err;
            std::memcpy(&err, word, sizeof err);
            why_ = std::string("no lease: ") + std::strerror(err);
            refusedBusy_ = err == EAGAIN;
        }
    }
    ~LeaseHolder() {
        if (stop_ >= 0) close(stop_);
        if (tell_ >= 0) close(tell_);
        int status;
        if (pid_ > 0) waitpid(pid_, &status, 0);
    }
    LeaseHolder(const LeaseHolder &) = delete;
    LeaseHolder &operator=(const LeaseHolder &) = delete;
    bool held() const { return why_.empty(); }
    // Refused because the file is open elsewhere (the service's own doing).
    bool refusedBusy() const { return refusedBusy_; }
    const std::string &why() const { return why_; }
    // Whether the holder was asked to give the lease up and did: its word,
    // waited for at most 10 s.
    bool givenUp() {
        struct pollfd p = {tell_, POLLIN, 0};
        char c = 0;
        return poll(&p, 1, 10000) == 1 && read(tell_, &c, 1) == 1 && c == 'g';
    }

  private:
    pid_t pid_ = -1;
    int tell_ = -1, stop_ = -1;
    std::string why_;
    bool refusedBusy_ = false;
};

// A file under another process's write lease is read once the holder has
// given the lease up, as cat reads it, on a directory drive and on an
// image drive (the image under the lease) alike: the open waits for the
// holder (at most the kernel's lease-break-time) where a FIFO's open does
// not wait.
struct LeasedFile {
    const char *name;
    bool image;
};

void PrintTo(const LeasedFile &f, std::ostream *out) {
    *out << f.name;
}

class LeasedSource : public RealFileSystem, public testing::WithParamInterface<LeasedFile> {};

TEST_P(LeasedSource, IsReadOnceTheLeaseIsGivenUp) {
    std::string leased, want;
    if (GetParam().image) {
        std::string tree = root_ + "/tree";
        iso_test::writeSampleFiles(tree + "/KELDINST");
        leased = root_ + "/cd.iso";
        std::string error;
        ASSERT_TRUE(iso_test::buildImage(tree, leased, iso_test::ImageOptions{}, &error)) << error;
        ASSERT_TRUE(vpc::mapDrive('E', leased, vpc::DriveKind::CdRom, &error)) << error;
        want = readHost(tree + "/KELDINST/BIG.BIN");
    } else {
        std::string cd = map('E', vpc::DriveKind::CdRom);
        leased = cd + "/KELDINST/BIG.BIN";
        want = bytesOf(300000, 4);
        writeHost(leased, want);
    }
    hookCriticalErrors();
    LeaseHolder holder(leased);
    ASSERT_FALSE(holder.refusedBusy()) << holder.why();
    if (!holder.held()) GTEST_SKIP() << holder.why();
    std::string got;
    EXPECT_EQ(readAllDos("E:\\KELDINST\\BIG.BIN", &got), 0);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
    EXPECT_TRUE(holder.givenUp()) << "the open did not ask for the lease";
    EXPECT_TRUE(critical_.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(RealFileSystem, LeasedSource,
                         testing::Values(LeasedFile{"OnADirectoryDrive", false},
                                         LeasedFile{"UnderAnImageDrive", true}),
                         [](const testing::TestParamInfo<LeasedFile> &i) { return i.param.name; });

// A FIFO that nobody writes to, named as a CD's file, never holds an open
// up: it is no file to DOS. In a child, ended after 10 s.
TEST_F(RealFileSystem, AFifoOnACdNeverHoldsTheOpenUp) {
    std::string cd = map('E', vpc::DriveKind::CdRom);
    writeHost(cd + "/KELDINST/README.TXT", "read me");
    ASSERT_EQ(mkfifo((cd + "/KELDINST/PIPE.DAT").c_str(), 0644), 0);
    hookCriticalErrors();
    testkit::Child child([] {
        uint16_t h;
        return dosOpen("E:\\KELDINST\\PIPE.DAT", 0, &h) == DOSERR_FILE_NOT_FOUND ? 0 : 1;
    });
    ASSERT_TRUE(child.started());
    if (!child.wait(10000)) {
        child.kill();
        FAIL() << "the open of a FIFO waited for a writer";
    }
    EXPECT_TRUE(child.result().signal == 0 && child.result().status == 0)
        << "not \"file not found\"";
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
