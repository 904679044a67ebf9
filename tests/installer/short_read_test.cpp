// A CD on a FUSE pass-through. One that answers every read with at most
// 4096 bytes (as network file systems and user-space CD mounts may): a
// short read in the middle of a file is not its end, and every byte of an
// installation arrives, also where the files show sizes that are not true
// and of a file that grew after it was opened. One whose changes the
// kernel is not told of: they are seen at the next call. One that shows
// fixed times: an image rewritten in place there is still another disc.
// Skipped, with the reason, where no FUSE file system can be mounted.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/install.h"
#include "platform/api/dos.h"
#include "screen/screen.h"
#include "testkit/files.h"
#include "tests/installer/temp_drives.h"
#include "tests/support/harness.h"
#include "tests/support/iso_builder.h"
#include "tests/support/short_read_mount.h"

namespace {

using installer_test::bytesOf;
using installer_test::readFile;
using installer_test::writeFile;
namespace fs = std::filesystem;
using short_read::ShortReadMount;

// What the file system shows as each file's size: its true size, none, or
// half of it (as procfs files and some user-space mounts show). Only a
// read of nothing is the end of a file there.
struct ShownSizes {
    const char *name;
    const char *sizes; // short_read_fs's --size, or null: the true size
};

void PrintTo(const ShownSizes &s, std::ostream *out) {
    *out << s.name;
}

class ShortReadInstall : public testing::TestWithParam<ShownSizes> {};

TEST_P(ShortReadInstall, EveryFileIsInstalledWhole) {
    std::string root = testkit::makeTempDir("shortread");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root + "/cd/KELDINST");
    fs::create_directories(root + "/mnt");
    fs::create_directories(root + "/hd/GAMES");
    std::vector<uint8_t> big = bytesOf(1000000, 7), small = bytesOf(5000, 8);
    writeFile(root + "/cd/KELDINST/BIG.DAT", big);
    writeFile(root + "/cd/KELDINST/SMALL.DAT", small);
    {
        ShortReadMount mount(root + "/cd", root + "/mnt", nullptr, -1, GetParam().sizes);
        if (!mount.mounted()) {
            fs::remove_all(root);
            GTEST_SKIP() << "no FUSE file system here: " << mount.why();
        }
        // The file system does what it is for: a read comes up short, and
        // the file shows the size it is to show.
        {
            int fd = open((root + "/mnt/KELDINST/BIG.DAT").c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            std::vector<char> buf(65536);
            EXPECT_EQ(read(fd, buf.data(), buf.size()), 4096);
            struct stat st;
            ASSERT_EQ(fstat(fd, &st), 0);
            const char *sizes = GetParam().sizes;
            EXPECT_EQ(st.st_size, !sizes ? 1000000 : std::string(sizes) == "zero" ? 0 : 500000);
            close(fd);
        }
        vpc::unmapAllDrives();
        std::string error;
        ASSERT_TRUE(vpc::mapDrive('C', root + "/hd", vpc::DriveKind::FixedDisk, &error)) << error;
        ASSERT_TRUE(vpc::mapDrive('E', root + "/mnt", vpc::DriveKind::CdRom, &error)) << error;
        {
            harness::Machine m;
            int16_t result = m.run([] {
                detectVideo();
                setStatusLine(25, 0x4F);
                dosChangeDir("\\GAMES");
                return installFiles("C", "E");
            });
            EXPECT_EQ(result, 1);
        }
        vpc::unmapAllDrives();
    }
    std::vector<uint8_t> bigCopy = readFile(root + "/hd/KELD/BIG.DAT");
    EXPECT_EQ(bigCopy.size(), big.size());
    EXPECT_TRUE(bigCopy == big);
    std::vector<uint8_t> smallCopy = readFile(root + "/hd/KELD/SMALL.DAT");
    EXPECT_EQ(smallCopy.size(), small.size());
    EXPECT_TRUE(smallCopy == small);
    std::error_code ec;
    fs::remove_all(root, ec);
}

INSTANTIATE_TEST_SUITE_P(ShortReads, ShortReadInstall,
                         testing::Values(ShownSizes{"TrueSizes", nullptr},
                                         ShownSizes{"SizesOfNothing", "zero"},
                                         ShownSizes{"HalfTheSizes", "half"}),
                         [](const testing::TestParamInfo<ShownSizes> &i) { return i.param.name; });

// A file system whose changes this machine's kernel is not told of (the
// pass-through, as a network file system): a change made beneath it is
// seen at the next call all the same, a name made there and the disc
// taken out. Attributes are not cached here, as on a network mount whose
// server is asked every time.
TEST(ShortReads, ChangesTheKernelIsNotToldOfAreSeenAtTheNextCall) {
    std::string root = testkit::makeTempDir("unannounced");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root + "/cd/KELDINST");
    fs::create_directories(root + "/mnt");
    fs::create_directories(root + "/hd");
    writeFile(root + "/cd/KELDINST/game.dat", {'o', 'l', 'd'});
    {
        ShortReadMount mount(root + "/cd", root + "/mnt",
                             "attr_timeout=0,entry_timeout=0,negative_timeout=0");
        if (!mount.mounted()) {
            fs::remove_all(root);
            GTEST_SKIP() << "no FUSE file system here: " << mount.why();
        }
        vpc::unmapAllDrives();
        std::string error;
        ASSERT_TRUE(vpc::mapDrive('C', root + "/hd", vpc::DriveKind::FixedDisk, &error)) << error;
        ASSERT_TRUE(vpc::mapDrive('E', root + "/mnt", vpc::DriveKind::CdRom, &error)) << error;
        {
            harness::Machine m;
            auto read = [](const char *path, int16_t *err) {
                uint16_t h, done = 0;
                char buf[16];
                *err = dosOpen(path, 0, &h);
                if (*err) return std::string();
                dosRead(h, buf, sizeof buf, &done);
                dosClose(h);
                return std::string(buf, done);
            };
            int16_t err = 0;
            for (int i = 0; i < 6; i++)
                EXPECT_EQ(m.run([&] { return read("E:\\KELDINST\\GAME.DAT", &err); }), "old");
            writeFile(root + "/cd/KELDINST/new.dat", {'n', 'e', 'w'});
            EXPECT_EQ(m.run([&] { return read("E:\\KELDINST\\NEW.DAT", &err); }), "new");
            EXPECT_EQ(err, 0);
            fs::rename(root + "/cd/KELDINST", root + "/away"); // the disc taken out
            m.run([&] { return read("E:\\KELDINST\\GAME.DAT", &err); });
            EXPECT_EQ(err, DOSERR_FAIL_ON_INT24) << "no critical error: the disc was not missed";
        }
        vpc::unmapAllDrives();
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The size a file had at its open is not its end: here every read is
// short, and what was added after the open is read too.
TEST(ShortReads, AFileThatGrewAfterItsOpenIsReadToItsNewEnd) {
    std::string root = testkit::makeTempDir("grown");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root + "/cd");
    fs::create_directories(root + "/mnt");
    std::vector<uint8_t> first = bytesOf(4096, 1), more = bytesOf(5000, 2);
    writeFile(root + "/cd/GROWN.DAT", first);
    {
        ShortReadMount mount(root + "/cd", root + "/mnt", "attr_timeout=0,entry_timeout=0");
        if (!mount.mounted()) {
            fs::remove_all(root);
            GTEST_SKIP() << "no FUSE file system here: " << mount.why();
        }
        vpc::unmapAllDrives();
        std::string error;
        ASSERT_TRUE(vpc::mapDrive('E', root + "/mnt", vpc::DriveKind::CdRom, &error)) << error;
        {
            harness::Machine m;
            std::vector<uint8_t> got(20000);
            uint16_t h = 0, done = 0;
            ASSERT_EQ(m.run([&] { return dosOpen("E:\\GROWN.DAT", 0, &h); }), 0);
            {
                std::vector<uint8_t> all = first;
                all.insert(all.end(), more.begin(), more.end());
                writeFile(root + "/cd/GROWN.DAT", all);
            }
            EXPECT_EQ(m.run([&] { return dosRead(h, got.data(), 20000, &done); }), 0);
            got.resize(done);
            std::vector<uint8_t> want = first;
            want.insert(want.end(), more.begin(), more.end());
            EXPECT_EQ(got, want);
            m.run([&] { return dosClose(h); });
        }
        vpc::unmapAllDrives();
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The codes of the critical errors raised, each answered Fail.
std::vector<uint16_t> criticalCodes;
void failingCriticalHandler(Regs *r) {
    criticalCodes.push_back(r->x.di);
    r->h.al = 3;
}

// An image on a file system that shows fixed times (as one with coarse
// times may), rewritten in place with another disc of the same size while
// a file of it is open: nothing in the file's state moves, and the disc's
// own descriptor tells the change. The open file's next read is an invalid
// disk change (0Fh), and none of the other disc's bytes is read.
TEST(ShortReads, AnImageRewrittenUnderFixedTimesIsAnotherDisc) {
    std::string root = testkit::makeTempDir("fixedtimes");
    ASSERT_FALSE(root.empty());
    std::vector<uint8_t> first = bytesOf(30000, 1), second = bytesOf(30000, 2);
    fs::create_directories(root + "/a/KELDINST");
    fs::create_directories(root + "/b/KELDINST");
    writeFile(root + "/a/KELDINST/F1.DAT", first);
    writeFile(root + "/b/KELDINST/F1.DAT", second);
    fs::create_directories(root + "/src");
    fs::create_directories(root + "/mnt");
    iso_test::ImageOptions o;
    std::string error;
    ASSERT_TRUE(iso_test::buildImage(root + "/a", root + "/src/cd.iso", o, &error)) << error;
    o.volume = "OTHERCD";
    ASSERT_TRUE(iso_test::buildImage(root + "/b", root + "/other.iso", o, &error)) << error;
    std::vector<uint8_t> other = readFile(root + "/other.iso");
    ASSERT_EQ(other.size(), fs::file_size(root + "/src/cd.iso"));
    {
        ShortReadMount mount(root + "/src", root + "/mnt", "attr_timeout=0,entry_timeout=0", -1,
                             nullptr, true);
        if (!mount.mounted()) {
            fs::remove_all(root);
            GTEST_SKIP() << "no FUSE file system here: " << mount.why();
        }
        struct stat shown;
        ASSERT_EQ(stat((root + "/mnt/cd.iso").c_str(), &shown), 0);
        vpc::unmapAllDrives();
        ASSERT_TRUE(vpc::mapDrive('E', root + "/mnt/cd.iso", vpc::DriveKind::CdRom, &error))
            << error;
        {
            harness::Machine m;
            criticalCodes.clear();
            std::vector<uint8_t> got(8192);
            uint16_t h = 0, done = 0;
            m.run([&] {
                dosSetVector(0x24, failingCriticalHandler);
                ASSERT_EQ(dosOpen("E:\\KELDINST\\F1.DAT", 0, &h), 0);
                ASSERT_EQ(dosRead(h, got.data(), 8192, &done), 0);
                EXPECT_TRUE(std::equal(got.begin(), got.end(), first.begin()));
                int fd = open((root + "/src/cd.iso").c_str(), O_WRONLY);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), ssize_t(other.size()));
                close(fd);
                done = 1;
                EXPECT_EQ(dosRead(h, got.data(), 8192, &done), DOSERR_FAIL_ON_INT24);
                EXPECT_EQ(done, 0);
                dosClose(h);
            });
            EXPECT_EQ(criticalCodes, std::vector<uint16_t>{0x0F});
        }
        struct stat after;
        ASSERT_EQ(stat((root + "/mnt/cd.iso").c_str(), &after), 0);
        EXPECT_EQ(after.st_mtim.tv_sec, shown.st_mtim.tv_sec) << "the times moved";
        EXPECT_EQ(after.st_ctim.tv_sec, shown.st_ctim.tv_sec) << "the times moved";
        vpc::unmapAllDrives();
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
